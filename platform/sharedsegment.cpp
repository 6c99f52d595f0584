#include "sharedsegment.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A removed segment deletes its key file too; the new key file gets another inode, which in
// a temporary folder shared with many killed processes can name a further leftover.
constexpr int MaxAttempts = 3;

// Creates the key file when it is missing; an existing name, a link included, is left alone.
void makeKeyFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// After a creation failed because a segment exists: removes it when nobody holds it. False when
// it stays (another process holds it, or it cannot be reached).
bool clearLeftover(const QString &key, const QString &nativeKey)
{
    // A key file that the failed creation made itself it has removed again. Made anew, it
    // usually gets the same inode, and so names the segment in the way once more.
    makeKeyFile(nativeKey);
    QSharedMemory leftover;
    if (key.isNull())
        leftover.setNativeKey(nativeKey);
    else
        leftover.setKey(key);
    // Detaching the last attachment removes the segment; one another process holds stays.
    if (!leftover.attach(QSharedMemory::ReadOnly))
        return leftover.error() == QSharedMemory::NotFound;
    leftover.detach();
    return true;
}

} // namespace

bool createSharedSegment(QSharedMemory &segment, int size, QSharedMemory::AccessMode mode)
{
    for (int attempt = 1;; ++attempt) {
        if (segment.create(size, mode))
            return true;
        if (attempt == MaxAttempts || segment.error() != QSharedMemory::AlreadyExists
            || !clearLeftover(segment.key(), segment.nativeKey()))
            return false;
    }
}

std::unique_ptr<QSharedMemory> createSharedSegment(
    const QString &nativeKey, int size, QSharedMemory::AccessMode mode)
{
    for (int attempt = 1;; ++attempt) {
        auto segment = std::make_unique<QSharedMemory>();
        segment->setNativeKey(nativeKey);
        if (segment->create(size, mode))
            return segment;
        if (attempt == MaxAttempts || segment->error() != QSharedMemory::AlreadyExists
            || !clearLeftover(QString(), nativeKey))
            return nullptr;
    }
}
