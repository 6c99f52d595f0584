#pragma once

#include <QString>

// A small ext4 file system in an image file, attached to a loop device and mounted on a
// folder: a disk whose state a test can copy at any moment. A copy of the image holds only
// what the file system has written to its device, not what still waits in the page cache:
// the disk as a power cut leaves it.
//
// The mount belongs to the test process alone (see PrivateMounts) and the loop device is the one
// the kernel hands out, set to be let go with the mount: both go in the destructor, whatever
// happened before, and with the test process in any case.
class LoopDisk
{
public:
    LoopDisk() = default;
    ~LoopDisk();
    LoopDisk(const LoopDisk &) = delete;
    LoopDisk &operator=(const LoopDisk &) = delete;

    // Why loop devices cannot be had here (not root, no loop control device), or empty.
    static QString unavailableReason();
    // The path of a system tool (mkfs.ext4, fsfreeze), also where PATH does not name the system
    // folders (a bare environment, as the tablet starts its program); empty when it is missing.
    static QString systemTool(const QString &name);

    // Makes an empty ext4 file system of megabytes in a new image file (a file of that name is
    // replaced, never rewritten: a device that still holds the old one cannot write into the new).
    static bool format(const QString &image, int megabytes, QString *error);
    // Copies the image file as it is at one moment (holes stay holes) into a new file. The
    // kernel goes on writing a mounted disk while the programs on it are stopped (journal
    // commits, write-back), so when a loop device holds the image, the copy is taken again
    // until no write reached the device while it was read.
    static bool copyImage(const QString &from, const QString &to, QString *error);

    // Attaches image to a free loop device and mounts it on mountPoint (an existing folder)
    // with the mount options given ("-o" list, none when empty). Mounting replays the file
    // system's journal, as a start after a power cut does.
    bool mount(const QString &image, const QString &mountPoint, const QString &options = QString());
    // Unmounts, which detaches the loop device; true when it went well (or nothing was mounted).
    bool unmount();

    QString mountPoint() const { return m_mountPoint; }
    QString error() const { return m_error; }

private:
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};
