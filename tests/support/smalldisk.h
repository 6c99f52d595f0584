#pragma once

#include <QString>

// A small tmpfs mounted over a folder, holding a copy of what the folder held, that a test can
// fill up or switch to read-only: the data folder of a tablet whose disk is full, or whose file
// system the kernel remounted read-only after a disk error. Writes then fail with ENOSPC or
// EROFS, as on the tablet.
//
// Mounting needs root; the mount is let go in the destructor, whatever happened before, and with
// the test process in any case (see PrivateMounts).
class SmallDisk
{
public:
    SmallDisk() = default;
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Why no file system can be mounted here (not root), or empty.
    static QString unavailableReason();

    // Mounts a file system of kilobytes over folder (an existing folder, kept as it was below
    // the mount) with copies of the files folder holds, sub-folders included.
    bool mountOver(const QString &folder, int kilobytes);
    // Writes a filler file until no byte more fits.
    bool fill();
    // Switches the mounted file system to read-only, and back.
    bool makeReadOnly();
    bool makeWritable();
    // Lets the file system go; the folder shows what it held before the mount again.
    bool unmount();

    QString error() const { return m_error; }

private:
    bool remount(unsigned long flags, const QString &what);

    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};
