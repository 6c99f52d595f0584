#include "commandhistory.h"

#include "commandfiles.h"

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

bool listed(const QString &path, const QString &code)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = code.toUtf8();
    while (!file.atEnd()) {
        if (file.readLine().trimmed() == wanted)
            return true;
    }
    return false;
}

} // namespace

CommandHistory::CommandHistory(const QString &dataDir)
    : m_path(CommandFiles::queueDir(dataDir) + QStringLiteral("commands-run.txt"))
{
}

bool CommandHistory::hasRun(const QString &code) const
{
    QMutexLocker lock(&historyMutex());
    return listed(m_path, code);
}

bool CommandHistory::claim(const QString &code) const
{
    if (!CommandFiles::isValidCode(code))
        return false;
    QMutexLocker lock(&historyMutex());
    if (listed(m_path, code))
        return false;
    QFile file(m_path);
    const QByteArray line = code.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size()
        || !file.flush()) {
        qCritical() << "the list of commands run could not be written";
        return false;
    }
    return true;
}
