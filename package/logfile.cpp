#include "logfile.h"

#include "fileops.h"
#include "localtimestamp.h"
#include "vocabulary.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void note(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

void toStandardError(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

LogFile::LogFile(const QString &name, const QString &version, const QString &logDir)
    : m_name(name)
    , m_version(version)
    , m_logDir(logDir)
{
}

LogFile::~LogFile()
{
    close();
}

QDateTime LogFile::fileDateTime(const QString &fileName)
{
    // Only the bare file name is read, so "_" in the folder's path does no harm. The name
    // and the version hold no "_", so the time starts after the second one.
    const QString bare = QFileInfo(fileName).fileName();
    QString rest = bare.section(QLatin1Char('_'), 1);
    rest = rest.section(QLatin1Char('_'), 1);
    rest = rest.left(rest.lastIndexOf(QLatin1Char('.')));
    return QDateTime::fromString(rest, LOG_FILE_DATE_TIME_FORMAT);
}

void LogFile::select(qint64 msecs)
{
    const QDateTime current = QDateTime::fromMSecsSinceEpoch(msecs);
    const QString creationTime = current.toString(LOG_FILE_DATE_TIME_FORMAT);
    const QString today = current.toString(LOG_FILE_DATE_FORMAT);
    const QString prefix = m_name + QLatin1Char('_') + m_version + QLatin1Char('_');
    QString fileName = prefix + creationTime + QStringLiteral(".log");

    QDir dir(m_logDir);
    // Logs name users, residents and pages: the folder and its files are the owner's alone.
    if (!dir.exists())
        makePrivateDirectory(m_logDir);

    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QStringList logs = dir.entryList({ QStringLiteral("*.log") }, filters, order);
    for (const QString &entry : logs) {
        if (entry.startsWith(prefix + today, Qt::CaseInsensitive)) {
            fileName = entry;
            note(QStringLiteral("Selecting exisitng log file: ") + fileName);
            break;
        }
    }

    const QString filePath = m_logDir + fileName;
    // Also reopen a file of the same name that was deleted while open (a new one within the
    // same second gets the same name).
    if (m_fd < 0 || m_path != filePath || !QFileInfo::exists(filePath))
        open(filePath);
    // The day of the file ends once, at the start of the day after the one in its name; a
    // name without a readable time never ends its day.
    const QDateTime created = fileDateTime(m_path);
    m_dayEnd = created.isValid() ? LocalTimeStamp::nextDayStart(created.toMSecsSinceEpoch())
                                 : std::numeric_limits<qint64>::max();
    m_watched = !m_toStandardError && m_watch.watch(m_path);

    // Retention: files whose creation day lies 15 or more calendar days back.
    const QFileInfoList all = dir.entryInfoList({ QStringLiteral("*.log") }, filters, order);
    for (const QFileInfo &entry : all) {
        if (!entry.fileName().startsWith(m_name + QLatin1Char('_'), Qt::CaseInsensitive))
            continue;
        const QDateTime created = fileDateTime(entry.fileName());
        const qint64 days = created.isValid() ? created.date().daysTo(current.date()) : 0;
        if (days >= 15) {
            note(QStringLiteral("Removing log file older than %1 days, file name=%2")
                     .arg(14)
                     .arg(entry.absoluteFilePath()));
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

void LogFile::open(const QString &path)
{
    note(QStringLiteral("Operating log file : ") + path);
    close();
    m_path = path;
    // The file is the owner's alone from its first moment; one an older build made is narrowed.
    // Its mode is changed only when it has to be: a change of mode is a write to the disk.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    struct stat status;
    if (m_fd >= 0 && ::fstat(m_fd, &status) == 0 && (status.st_mode & 077) != 0)
        ::fchmod(m_fd, status.st_mode & 0700);
    if (m_fd >= 0) {
        m_toStandardError = false;
        note(QStringLiteral("Log file : ") + path);
    } else {
        m_toStandardError = true;
        std::fprintf(stderr, "%s Failed to open log file. \n", std::strerror(errno));
        std::fflush(stderr);
    }
}

void LogFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LogFile::needsSelect(qint64 msecs)
{
    if (msecs >= m_dayEnd)
        return true;
    // Without notices about the file (or while lines go to standard error) it is looked for
    // at every line; with them, only after a notice.
    if (m_watched && !m_watch.takeNotice())
        return false;
    return !QFileInfo::exists(m_path);
}

void LogFile::write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_toStandardError || !writeAll(m_fd, bytes.constData(), bytes.size()))
        toStandardError(bytes);
}
