/*
 * Keeps one small encrypted JSON record in a fixed file of two equal slots, so a write never
 * overwrites the newest readable copy. Each slot holds the magic "VFR1", the sealed length as 4
 * big-endian bytes, the sealed JSON {sequence, data} and zero padding. write aims at the slot not
 * holding the highest sequence, and read returns the valid slot with the highest sequence. prepare
 * must first create the file at full size, since writeAt opens without O_CREAT and refuses a
 * shorter file. Writes go through POSIX calls so that links are not followed and the data is
 * synced with fdatasync.
 */
#include "failurerecord.h"

#include "durablefile.h"
#include "filemanager.h"
#include "fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtEndian>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kMagic = QByteArrayLiteral("VFR1");
constexpr int kHeaderBytes = 8; // the magic and the content's length
constexpr int kFileBytes = 2 * FailureRecord::kSlotBytes;
// The encrypted form adds a tag and an IV before the ciphertext, and is written as Base64.
constexpr int kSealBytes = 48;

const QString kSequence = QStringLiteral("sequence");
const QString kData = QStringLiteral("data");

QByteArray plainText(const QJsonObject &data, qint64 sequence)
{
    return QJsonDocument(QJsonObject { { kSequence, double(sequence) }, { kData, data } })
        .toJson(QJsonDocument::Compact);
}

// Size of the Base64 text of plainBytes plus the seal's 48 bytes: 100 plain bytes give 148, and 4
// * ((148 + 2) / 3) = 200.
int sealedBytes(int plainBytes)
{
    return 4 * ((plainBytes + kSealBytes + 2) / 3);
}

// Retries when interrupted by a signal; O_NOFOLLOW makes the open fail when the path's last part
// is a link.
int openFile(const QString &path, int flags)
{
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    return fd;
}

FailureRecord::Content readSlot(const QByteArray &slot)
{
    FailureRecord::Content content;
    if (!slot.startsWith(kMagic))
        return content;
    const quint32 length = qFromBigEndian<quint32>(slot.constData() + kMagic.size());
    // The length must be non-zero and fit after the header, so the mid below stays inside the
    // slot.
    if (length == 0 || length > quint32(FailureRecord::kSlotBytes - kHeaderBytes))
        return content;
    const QByteArray plain = FileManager::decryptData(slot.mid(kHeaderBytes, int(length)));
    const QJsonObject object = QJsonDocument::fromJson(plain).object();
    // A slot that does not decrypt to an object with a numeric sequence and an object data stays
    // invalid.
    if (!object.value(kSequence).isDouble() || !object.value(kData).isObject())
        return content;
    content.valid = true;
    content.sequence = qint64(object.value(kSequence).toDouble());
    content.data = object.value(kData).toObject();
    return content;
}

} // namespace

constexpr int FailureRecord::kSlotBytes;

FailureRecord::FailureRecord(const QString &path)
    : m_path(path)
{
}

bool FailureRecord::prepare(const std::function<bool()> &mayCreate)
{
    // An empty path never makes a record; a file already of the right size is kept with its
    // contents.
    if (m_path.isEmpty())
        return false;
    if (exists())
        return true;
    // Written out, not a file with a hole: a hole would need new blocks when it is written.
    return QDir().mkpath(QFileInfo(m_path).absolutePath())
        && DurableFile::write(m_path, QByteArray(kFileBytes, '\0'), 0600, {}, mayCreate)
        == DurableFile::Written;
}

bool FailureRecord::exists() const
{
    const QFileInfo info(m_path);
    // Only a regular file of exactly two slots counts; a link or a file of another size does not.
    return !m_path.isEmpty() && info.isFile() && !info.isSymLink() && info.size() == kFileBytes;
}

FailureRecord::Content FailureRecord::read() const
{
    Content newest;
    if (m_path.isEmpty())
        return newest;
    QFile file(m_path);
    if (QFileInfo(m_path).isSymLink() || !file.open(QIODevice::ReadOnly))
        return newest;
    const QByteArray bytes = file.read(kFileBytes);
    for (int slot = 0; slot < 2; ++slot) {
        const Content content = readSlot(bytes.mid(slot * kSlotBytes, kSlotBytes));
        // On equal sequences the first slot wins, since only a strictly higher sequence replaces
        // it.
        if (content.valid && (!newest.valid || content.sequence > newest.sequence))
            newest = content;
    }
    return newest;
}

bool FailureRecord::fits(const QJsonObject &data)
{
    // Seals the text with sequence 0 and allows 16 bytes beyond it before comparing with the room
    // after the header.
    return sealedBytes(plainText(data, 0).size() + 16) <= kSlotBytes - kHeaderBytes;
}

bool FailureRecord::write(const QJsonObject &data, qint64 sequence) const
{
    if (m_path.isEmpty())
        return false;
    const QByteArray sealed = FileManager::encryptData(plainText(data, sequence));
    // A failed or oversized encryption returns false before the file is opened for writing.
    if (sealed.isEmpty() || sealed.size() > kSlotBytes - kHeaderBytes)
        return false;
    QByteArray slot(kSlotBytes, '\0');
    slot.replace(0, kMagic.size(), kMagic);
    qToBigEndian<quint32>(quint32(sealed.size()), slot.data() + kMagic.size());
    slot.replace(kHeaderBytes, sealed.size(), sealed);

    // The slot that does not hold the newest content: the first when neither is readable.
    QByteArray bytes;
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.read(kFileBytes);
    }
    const Content first = readSlot(bytes.mid(0, kSlotBytes));
    const Content second = readSlot(bytes.mid(kSlotBytes, kSlotBytes));
    // The second slot is written when the first is valid and not older than the second; otherwise
    // the first: sequences 5 and 7 send the write to the first slot, and two invalid slots also
    // send it there.
    const int target = first.valid && (!second.valid || first.sequence >= second.sequence) ? 1 : 0;

    return writeAt(target * kSlotBytes, slot);
}

bool FailureRecord::writeAt(int offset, const QByteArray &bytes) const
{
    const int fd = openFile(m_path, O_WRONLY);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // fstat checks the opened file, not the path: it must be regular and at least two slots long
    // before the slot is written.
    bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kFileBytes
        && ::lseek(fd, offset, SEEK_SET) == offset && writeAll(fd, bytes.constData(), bytes.size());
    int synced = -1;
    if (written) {
        // fdatasync is retried on EINTR, and the write counts only once the data reached the disk.
        do
            synced = ::fdatasync(fd);
        while (synced != 0 && errno == EINTR);
    }
    written = written && synced == 0;
    // The descriptor is always closed, and a failed close also makes the write fail.
    return ::close(fd) == 0 && written;
}
