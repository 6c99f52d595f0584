#pragma once

#include <QByteArray>

// Builds an uncompressed tar archive (ustar) byte by byte, so that a test can make exactly the
// members it needs, including the ones no careful tool would write: absolute names, "..",
// links and odd modes. Names and link targets must fit in 100 bytes.
class TarBuilder
{
public:
    // Owner numbers of the members added after this call (0 and 0 until then).
    TarBuilder &owner(int uid, int gid);
    TarBuilder &folder(const QByteArray &name, int mode = 0755);
    TarBuilder &file(const QByteArray &name, const QByteArray &content, int mode = 0644);
    TarBuilder &symlink(const QByteArray &name, const QByteArray &target);
    TarBuilder &hardlink(const QByteArray &name, const QByteArray &target);

    // The members followed by the two zero blocks that end an archive.
    QByteArray bytes() const;

private:
    void add(const QByteArray &name, char type, int mode, const QByteArray &content, const QByteArray &link);

    QByteArray m_data;
    int m_uid = 0;
    int m_gid = 0;
};
