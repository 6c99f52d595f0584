#pragma once

#include "cachefolder.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The master PINs' file (MasterData.bin), which the configuration reply and the device report
// bring: written as it comes (the web manager reads it from the disk) by the cache folder's
// writer, off the GUI thread, and read back from memory until then. Copies share the text.
class MasterDataFile
{
public:
    explicit MasterDataFile(const CacheFolder &cache);

    // Written later; text() answers with it at once.
    void store(const QByteArray &text) const;
    // The newest text stored while the file is there (to be written, or on the disk), else the
    // file's as the disk holds it; empty when there is no file.
    QString text() const;

private:
    CacheFolder m_cache;
    std::shared_ptr<std::optional<QByteArray>> m_stored; // none before the first store()
};
