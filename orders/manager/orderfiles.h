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

// Replaces path with data: written to a temporary file beside it, flushed to the disk,
// then renamed over path. Either the old or the new content survives a crash.
bool replaceFile(const QString &path, const QByteArray &data);

// Creates an empty file (an existing one is truncated).
bool createEmpty(const QString &path);

// True when a file of the page file set with this base exists (working or committed ink, page
// information, metadata, transfer marker).
bool anyPageFile(const QString &base);

// Ending of the temporary files of replaceFile(); left-overs of a crash are removed.
inline QString tempSuffix()
{
    return QStringLiteral(".part");
}

} // namespace OrderFiles
