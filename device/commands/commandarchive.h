#pragma once

#include <QString>
#include <QStringList>

// Unpacking of a command archive with the device's tar.
//
// The archive "<folder>/<name><type>" (type one of the supported file types, e.g. ".tar.gz")
// holds a top folder <name> with the command's script. Its members are listed first: only
// plain files and folders with relative names free of ".." are accepted. It is then unpacked
// into a fresh private folder, without owners, permissions or times from the archive, and its
// top folder is moved to "<folder>/<name>", replacing an older one. The script is the first
// "*.sh" there (by name, ignoring case) whose name contains <name>.
namespace CommandArchive {

// Why an archive with these members may not be unpacked; empty when it may. names holds the
// member names ("tar -tf"), verbose the long listing of the same archive ("tar -tvf"), whose
// first character is the member's type.
QString refusal(const QStringList &names, const QStringList &verbose);

// The lines of a tar listing as refusal() takes them: split at line feeds, the empty lines
// at its end dropped.
QStringList listingLines(const QString &listing);

// fileName: the archive's path on entry, the script's absolute path on return (empty when
// none matched). False, with error set, when the archive was refused or tar reported an error.
bool unpack(QString &fileName, QString &error);

} // namespace CommandArchive
