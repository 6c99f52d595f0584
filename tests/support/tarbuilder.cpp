/*
 * Builds a tar archive in memory: one 512-byte header per member, followed by its content padded
 * to a whole block. Each public adder picks the ustar type flag (0 file, 1 hard link, 2 symbolic
 * link, 5 folder) and passes it to add(). add() fills the header with the owner that owner() set
 * at that moment. bytes() appends the end marker only to a copy, so members can still be added
 * after calling it.
 */
#include "tarbuilder.h"

#include <cstring>

namespace {

constexpr int kBlock = 512;

void putText(QByteArray &header, int offset, int size, const QByteArray &text)
{
    // Copies at most size bytes and adds no terminator. The header starts zero-filled, so a
    // shorter text stays NUL-terminated, and a longer one is cut without notice.
    std::memcpy(header.data() + offset, text.constData(), size_t(qMin(size, text.size())));
}

// Octal digits filling all but the last byte of the field, which stays NUL.
void putOctal(QByteArray &header, int offset, int size, qint64 value)
{
    // For example, mode 0755 in the 8-byte field becomes "0000755" followed by the NUL.
    putText(header, offset, size - 1, QByteArray::number(value, 8).rightJustified(size - 1, '0'));
}

} // namespace

TarBuilder &TarBuilder::owner(int uid, int gid)
{
    m_uid = uid;
    m_gid = gid;
    return *this;
}

TarBuilder &TarBuilder::folder(const QByteArray &name, int mode)
{
    add(name, '5', mode, QByteArray(), QByteArray());
    return *this;
}

TarBuilder &TarBuilder::file(const QByteArray &name, const QByteArray &content, int mode)
{
    add(name, '0', mode, content, QByteArray());
    return *this;
}

TarBuilder &TarBuilder::symlink(const QByteArray &name, const QByteArray &target)
{
    add(name, '2', 0777, QByteArray(), target);
    return *this;
}

TarBuilder &TarBuilder::hardlink(const QByteArray &name, const QByteArray &target)
{
    add(name, '1', 0644, QByteArray(), target);
    return *this;
}

QByteArray TarBuilder::bytes() const
{
    return m_data + QByteArray(2 * kBlock, '\0');
}

void TarBuilder::add(
    const QByteArray &name, char type, int mode, const QByteArray &content, const QByteArray &link)
{
    QByteArray header(kBlock, '\0');
    putText(header, 0, 100, name);
    putOctal(header, 100, 8, mode);
    putOctal(header, 108, 8, m_uid);
    putOctal(header, 116, 8, m_gid);
    putOctal(header, 124, 12, content.size());
    // A fixed time makes the same members give the same bytes on every run.
    putOctal(header, 136, 12, 1700000000); // mtime
    header[156] = type;
    putText(header, 157, 100, link);
    putText(header, 257, 6, QByteArray("ustar", 6));
    putText(header, 263, 2, "00");
    putText(header, 265, 32, "root");
    putText(header, 297, 32, "root");
    // The checksum is taken with its own field read as blanks.
    std::memset(header.data() + 148, ' ', 8);
    int sum = 0;
    // Bytes are summed unsigned. 512 bytes of at most 255 each sum to below octal 400000, so six
    // octal digits always fit.
    for (char c : header)
        sum += static_cast<unsigned char>(c);
    // Six octal digits, a NUL and a space fill the eight bytes of the checksum field.
    putText(header, 148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    header[155] = ' ';

    m_data += header;
    m_data += content;
    // For example, 700 bytes of content get 324 bytes of padding, and empty content gets none.
    const int padding = (kBlock - content.size() % kBlock) % kBlock;
    m_data += QByteArray(padding, '\0');
}
