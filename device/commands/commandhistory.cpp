#include "commandhistory.h"

#include "commandfiles.h"
#include "durablefile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace {

QMutex &historyMutex()
{
    static QMutex mutex;
    return mutex;
}

// The list's bytes; false when it exists but cannot be read whole.
bool readList(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.exists()) {
        bytes->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError && bytes->size() == file.size();
}

bool listed(const QByteArray &list, const QString &code)
{
    const QByteArray wanted = code.toUtf8();
    for (const QByteArray &line : list.split('\n')) {
        if (line.trimmed() == wanted)
            return true;
    }
    return false;
}

} // namespace

CommandHistory::CommandHistory(const QString &dataDir)
    : m_path(CommandFiles::queueDir(dataDir) + QStringLiteral("commands-run.txt"))
{
}

CommandHistory::Listing CommandHistory::listing(const QString &code) const
{
    // Without the lock: the list is replaced whole, so this reads it as it was before or after a
    // claim under way, and never waits for the disk behind the claim's write.
    QByteArray list;
    if (!readList(m_path, &list))
        return Unknown;
    return listed(list, code) ? Listed : NotListed;
}

bool CommandHistory::hasRun(const QString &code) const
{
    return listing(code) == Listed;
}

CommandHistory::Claim CommandHistory::claim(const QString &code) const
{
    if (!CommandFiles::isValidCode(code))
        return NotRecorded;
    QMutexLocker lock(&historyMutex());
    QByteArray list;
    if (!readList(m_path, &list)) {
        qCritical() << "the list of commands run could not be read";
        return NotRecorded;
    }
    if (listed(list, code))
        return RanBefore;
    if (!list.isEmpty() && !list.endsWith('\n'))
        list += '\n';
    list += code.toUtf8() + '\n';
    if (DurableFile::write(m_path, list, 0600, m_path + QStringLiteral(".new")) != DurableFile::Written) {
        qCritical() << "the list of commands run could not be written";
        return NotRecorded;
    }
    return Claimed;
}
