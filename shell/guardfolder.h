#pragma once

#include <QString>

// The folder of the single-instance guard's files: "vardeon-guard" in the program's runtime
// folder (RuntimeFolder), made by the program's user with mode 0700. The runtime folder is the
// program's own, closed to everyone else in a parent that only its owner can write, so no other
// account can make, remove, replace or plant anything there; when it cannot be had, the guard
// cannot be used (no shared folder is used instead). Links are never followed: what lies at the
// folder's name that is not a folder of this user is moved aside (a folder) or removed, and what
// lies at one of the guard's names is used only when it is a plain file of this user with no
// other name.
class GuardFolder
{
public:
    GuardFolder();
    ~GuardFolder();
    GuardFolder(const GuardFolder &) = delete;
    GuardFolder &operator=(const GuardFolder &) = delete;

    // The folder's path in the program's runtime folder.
    static QString path();

    // Makes the folder when missing and checks it: a folder, not a link, of this user and
    // closed to everyone else (any other mode is set to 0700). While this object lives, the
    // folder is held open under a shared lock, which temporary-folder cleaners leave alone.
    // False, with the reason in error(), when the folder cannot be used.
    bool open();
    QString error() const { return m_error; }

    // The path of the file name in the folder, after removing whatever lies there that is not
    // a plain file of this user with one name (a link, a folder, a file of another account).
    QString safeFile(const QString &name) const;

    // Opens (creating, mode 0600) the plain file name in the folder without following a link;
    // -1 when that cannot be done.
    int openFile(const QString &name) const;

    // Puts a new empty plain file at name, whose inode differs from that of the file there now
    // (made first when missing); false when that cannot be done.
    bool renewFile(const QString &name) const;

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
};
