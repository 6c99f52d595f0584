#pragma once

#include <QByteArray>
#include <QString>

// File handling of the order files: the names of a page file set and writes that a
// crash or a full disk cannot leave half done.
namespace OrderFiles {

// The path up to, not including, its last "." (the base of a page file set).
QString basePath(const QString &path);

// True when a value from the server or the resident's data may become (part of) a file
// name: no "/", "\", "..", NUL and no leading ".". An empty value is allowed.
bool isSafeNamePart(const QString &value);

// The page code of a page's earlier ink from the server, or empty when there is none: a page
// created on this tablet carries the path of its committed ink as its code, and a code that
// cannot be a file name never names one.
QString legacyPageCode(const QString &pageInfoCode);

// True when path names an entry directly inside folder (after cleaning both).
bool isInsideFolder(const QString &path, const QString &folder);

// Replaces path with data: written to path + tempSuffix(), synced to the disk, renamed over
// path, and the folder synced. Either the old or the new content survives a crash or a power
// cut, and the new one does once this returned true.
bool replaceFile(const QString &path, const QByteArray &data);

// Creates an empty file (an existing one is truncated), on the disk when this returns.
bool createEmpty(const QString &path);

// Writes a new file (one not there: nothing is lost when it is) at once, without waiting for the
// disk: a reader finds all of data or no file, but a power cut before the file is synced may
// leave it empty or missing. Sync it and its folder before anything relies on it.
bool writeNew(const QString &path, const QByteArray &data);

// True when a file of the page file set with this base exists (working or committed ink, page
// information, metadata, transfer marker).
bool anyPageFile(const QString &base);

// Finishes in folder the replacements of committed ink files (replaceFile) that a crash or a
// power cut interrupted. A temporary file whose target exists was never renamed: the target
// is the last complete copy and the temporary file goes. One whose target is missing is the
// newest copy of the page's ink: put in place when it is whole (it is all of the working ink
// beside it, or, without one, whole ink text), and only otherwise removed.
void finishInterruptedReplacements(const QString &folder);

// Removes a working ink file whose ink is in the committed file beside it, once that committed
// file is known to be on the disk. False when either could not be done; the file then stays.
bool removeCommittedWorkingInk(const QString &working, const QString &committed);

// Ending of the temporary files of replaceFile().
inline QString tempSuffix()
{
    return QStringLiteral(".part");
}

} // namespace OrderFiles
