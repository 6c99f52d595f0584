#include "sharedsegment.h"

namespace {
// A removed segment deletes its key file too; the new key file gets another inode, which in
// a temporary folder shared with many killed processes can name a further leftover.
constexpr int MaxAttempts = 3;
} // namespace

bool createSharedSegment(QSharedMemory &segment, int size, QSharedMemory::AccessMode mode)
{
    for (int attempt = 1;; ++attempt) {
        if (segment.create(size, mode))
            return true;
        if (attempt == MaxAttempts || segment.error() != QSharedMemory::AlreadyExists)
            return false;
        // Detaching the last attachment removes the segment; one another process holds stays.
        if (!segment.attach(QSharedMemory::ReadOnly))
            return false;
        segment.detach();
    }
}
