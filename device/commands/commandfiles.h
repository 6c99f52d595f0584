#pragma once

#include <QString>

// Names and places of the files of one command in the folder "commandQueue/" of the data folder:
// the record "<code>.jbin", its marker "<code>.jbin.lock", the log "<code>.log", the archive and
// the folder it unpacks to. Codes and archive names come from the server, so each is checked
// before it becomes part of a path.
namespace CommandFiles {

QString queueDir(const QString &dataDir);
QString recordPath(const QString &dataDir, const QString &code);
QString logPath(const QString &dataDir, const QString &code);

// Letters, digits, "_" and "-", 1 to 64 of them.
bool isValidCode(const QString &code);
// What the runner acts on among the shared downloader's keys: its own, the command codes,
// which contain "COMAD".
bool isRunnerKey(const QString &key);
// Letters, digits, ".", "_" and "-", at most 128, not starting with "." and without "..".
bool isSafeArchiveName(const QString &name);

} // namespace CommandFiles
