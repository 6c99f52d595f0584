#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// How a LatestFileWriter puts new bytes in place of its file. On the device this is
// DurableFile's replacement; a test hands in its own to hold a write at the moment it examines,
// or to make writes fail.
class FileReplacer
{
public:
    virtual ~FileReplacer() = default;
    // Replaces path with bytes, a new file made with mode. mayReplace is asked once the new bytes
    // are on the disk, before they take the file's name; false leaves the old file. True once the
    // new bytes are in place and durable.
    virtual bool replace(
        const QString &path, const QByteArray &bytes, mode_t mode, const std::function<bool()> &mayReplace)
        = 0;
};

// The replacement on the device: a temporary file beside the file, synced and renamed over it.
class DurableReplacer : public FileReplacer
{
public:
    bool replace(const QString &path, const QByteArray &bytes, mode_t mode,
        const std::function<bool()> &mayReplace) override;
};
