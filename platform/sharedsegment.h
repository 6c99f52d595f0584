#pragma once

#include <QSharedMemory>

// Creates `segment` with `size` bytes, as QSharedMemory::create does, and also when its key
// names a segment that a killed process left behind. Qt names a segment after the inode of a
// key file in the temporary folder; a process that ends without detaching leaves its segment
// in place with nobody attached, and once that key file is gone, a later key file that gets the
// same inode names the old segment again. Such a segment is removed and the creation tried
// again. A segment another process holds stays, and the creation fails.
bool createSharedSegment(
    QSharedMemory &segment, int size, QSharedMemory::AccessMode mode = QSharedMemory::ReadWrite);
