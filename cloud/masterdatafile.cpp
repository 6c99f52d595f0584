#include "masterdatafile.h"

#include "datafiles.h"
#include "filemanager.h"

MasterDataFile::MasterDataFile(const CacheFolder &cache)
    : m_cache(cache)
    , m_stored(std::make_shared<std::optional<QByteArray>>())
{
}

void MasterDataFile::store(const QByteArray &text) const
{
    *m_stored = text;
    m_cache.saveBytesLater(text, DataFiles::masterData);
}

QString MasterDataFile::text() const
{
    // A file removed since (a reset) takes what was stored with it.
    if (m_stored->has_value() && m_cache.exists(DataFiles::masterData)) {
        // As the file is read: up to a zero byte.
        const QByteArray &stored = **m_stored;
        const int end = stored.indexOf('\0');
        return QString::fromUtf8(end < 0 ? stored : stored.left(end));
    }
    return FileManager::readFile(m_cache.path(DataFiles::masterData), false);
}
