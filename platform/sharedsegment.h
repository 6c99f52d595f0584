#pragma once

#include <QSharedMemory>
#include <QString>

#include <memory>

// Creates `segment` with `size` bytes, as QSharedMemory::create does, and also when its key
// names a segment that a killed process left behind. Qt names a segment after the inode of a
// key file; a process that ends without detaching leaves its segment in place with nobody
// attached, and once that key file is gone, a later key file that gets the same inode names the
// old segment again. Such a segment is removed and the creation tried again. A segment another
// process holds stays, and the creation fails.
bool createSharedSegment(
    QSharedMemory &segment, int size, QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);

// The same for a segment named by the native key (the path of its key file): the created
// segment, attached, or null. (Qt's handle of such a segment cannot attach or create again
// after a failed creation, so every attempt has a handle of its own.)
std::unique_ptr<QSharedMemory> createSharedSegment(
    const QString &nativeKey, int size, QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);
