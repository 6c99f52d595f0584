/*
 * Opens the log file that the settings name and checks that name again on each timer tick,
 * reopening only when it points to a different path. The descriptor comes from open(2) so the 0600
 * mode holds from creation, and it is then handed to m_file.
 */
#include "filelogger.h"

#include "configpath.h"

#include <QFileInfo>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileLogger::FileLogger(QSettings *settings, int refreshInterval, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    refreshSettings();
    connect(&m_refreshTimer, &QTimer::timeout, this, &FileLogger::refreshSettings);
    m_refreshTimer.start(refreshInterval);
}

FileLogger::~FileLogger() = default;

void FileLogger::refreshSettings()
{
    m_settings->sync();
    const QString name
        = configRelativePath(m_settings, m_settings->value(QStringLiteral("fileName")).toString());
    // Comparing absolute paths lets "log.txt" and "./log.txt" count as one file, so neither
    // reopens it; an empty name keeps the current file.
    if (name.isEmpty() || QFileInfo(name).absoluteFilePath() == QFileInfo(m_fileName).absoluteFilePath())
        return;
    open(name);
}

void FileLogger::open(const QString &fileName)
{
    m_file.close();
    // Set even when the open below fails, so the next refresh sees the same name and does not
    // retry it.
    m_fileName = fileName;
    // Created owner-only from the first moment, not opened up and then narrowed; a file an
    // older build made is narrowed.
    const int fd
        = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    // With AutoCloseHandle, m_file owns fd and closes it; when QFile refuses it, fd is closed here
    // instead.
    if (fd < 0 || !m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        qWarning("Cannot open log file %s", qPrintable(fileName));
        return;
    }
    qInfo("Log file %s", qPrintable(QFileInfo(fileName).absoluteFilePath()));
}
