#pragma once

#include <QByteArray>
#include <QString>

// A folder of the program's user, closed to everyone else (mode 0700), at one name in a folder
// that only its owner can write. Links are never followed: what lies at the name that is not a
// folder of this user is moved aside (a folder, with what it holds) or removed (anything else).
namespace OwnFolder {

// Makes the folder name in the folder held open by parentFd when missing and opens it (read
// only, close-on-exec): a folder, not a link, of this user, any other mode set to 0700.
// -1 with the reason in *error when that cannot be done; path names the folder in the reason.
int open(int parentFd, const QByteArray &name, const QString &path, QString *error);

} // namespace OwnFolder
