#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// A small file of fixed size that keeps the counts of failed logins, written in place: once made,
// a write needs no new blocks of the disk, so it still succeeds when the disk is full. The file
// holds two slots; a write goes to the one that does not hold the newest content, so a write cut
// short by a power cut leaves the other whole. Each slot's content is encrypted and authenticated
// under the device key.
class FailureRecord
{
public:
    static constexpr int kSlotBytes = 8192;

    explicit FailureRecord(const QString &path);

    // Makes the file at its full size, owner-only, when it is missing (its folder too). mayCreate,
    // when given, is asked once the new file is on the disk, before it takes the name: false leaves
    // no file (the writer was stopped, and the file may have been removed meanwhile).
    bool prepare(const std::function<bool()> &mayCreate = {});
    // Whether the file is there at its full size.
    bool exists() const;

    struct Content
    {
        bool valid = false; // false when no slot holds readable content
        qint64 sequence = 0;
        QJsonObject data;
    };
    // The slot with the highest sequence among those that read back whole.
    Content read() const;

    // Writes data with sequence over the older slot and syncs it to the disk. False when the
    // file is missing or short, data does not fit a slot, or any step fails.
    bool write(const QJsonObject &data, qint64 sequence) const;

    // Whether data fits a slot.
    static bool fits(const QJsonObject &data);

private:
    bool writeAt(int offset, const QByteArray &bytes) const;

    QString m_path;
};
