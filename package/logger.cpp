#include "logger.h"

#include "fileops.h"
#include "programfolders.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex s_clockMutex;
std::function<QDateTime()> s_clock;
std::atomic<bool> s_clockSet { false };

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    case QtInfoMsg:
        return "INFO";
    }
    return "UNKNOWN";
}

} // namespace

Logger::Logger(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_version(QCoreApplication::applicationVersion())
    , m_logDir(ProgramFolders::own().logsDir())
{
    m_line.reserve(256);
    init();
}

Logger::~Logger()
{
    QMutexLocker locker(&m_mutex);
    m_file.close();
}

void Logger::setClockForTesting(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&s_clockMutex);
    s_clockSet = bool(clock);
    s_clock = std::move(clock);
}

QDateTime Logger::now()
{
    QMutexLocker locker(&s_clockMutex);
    return s_clock ? s_clock() : QDateTime::currentDateTime();
}

qint64 Logger::nowMsecs()
{
    // The system clock is read without the C library's time zone code (which looks at the
    // zone file on every call).
    if (!s_clockSet.load(std::memory_order_relaxed))
        return QDateTime::currentMSecsSinceEpoch();
    return now().toMSecsSinceEpoch();
}

QDateTime Logger::fileDateTime(const QString &fileName)
{
    // Only the bare file name is read, so "_" in the folder's path does no harm. The name
    // and the version hold no "_", so the time starts after the second one.
    const QString bare = QFileInfo(fileName).fileName();
    QString rest = bare.section(QLatin1Char('_'), 1);
    rest = rest.section(QLatin1Char('_'), 1);
    rest = rest.left(rest.lastIndexOf(QLatin1Char('.')));
    return QDateTime::fromString(rest, LOG_FILE_DATE_TIME_FORMAT);
}

void Logger::init()
{
    const QDateTime current = now();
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
            qInfo().noquote() << QStringLiteral("Selecting exisitng log file: ") + fileName;
            break;
        }
    }

    const QString filePath = m_logDir + fileName;
    // Also reopen a file of the same name that was deleted while open (a new one within the
    // same second gets the same name).
    if (!m_file.isOpen() || m_file.fileName() != filePath || m_toStandardError
        || !QFileInfo::exists(filePath))
        openFile(filePath);
    // The day of the file ends once, at the start of the day after the one in its name; a
    // name without a readable time never ends its day.
    const QDateTime created = fileDateTime(m_file.fileName());
    m_dayEnd = created.isValid() ? LocalTimeStamp::nextDayStart(created.toMSecsSinceEpoch())
                                 : std::numeric_limits<qint64>::max();
    m_watched = !m_toStandardError && m_watch.watch(m_file.fileName());

    // Retention: files whose creation day lies 15 or more calendar days back.
    const QFileInfoList all = dir.entryInfoList({ QStringLiteral("*.log") }, filters, order);
    for (const QFileInfo &entry : all) {
        if (!entry.fileName().startsWith(m_name + QLatin1Char('_'), Qt::CaseInsensitive))
            continue;
        const QDateTime created = fileDateTime(entry.fileName());
        const qint64 days = created.isValid() ? created.date().daysTo(current.date()) : 0;
        if (days >= 15) {
            qInfo().noquote() << QStringLiteral("Removing log file older than %1 days, file name=%2")
                                     .arg(14)
                                     .arg(entry.absoluteFilePath());
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

void Logger::openFile(const QString &path)
{
    qInfo().noquote() << QStringLiteral("Operating log file : ") + path;
    m_file.close();
    m_file.setFileName(path);
    // The file is the owner's alone from its first moment (made here before it is opened); one
    // an older build made is narrowed.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // Lines are written with write(2) on the file's descriptor, never through QFile's buffer.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered)) {
        m_toStandardError = false;
        qInfo().noquote() << QStringLiteral("Log file : ") + path;
    } else {
        m_toStandardError = true;
        std::fprintf(stderr, "%s Failed to open log file. \n", qPrintable(m_file.errorString()));
    }
}

bool Logger::needsInit(qint64 msecs)
{
    if (msecs >= m_dayEnd)
        return true;
    // Without notices about the file (or while lines go to standard error) it is looked for
    // at every line; with them, only after a notice.
    if (m_watched && !m_watch.takeNotice())
        return false;
    return !QFileInfo::exists(m_file.fileName());
}

void Logger::log(QtMsgType type, const QString &message)
{
    QMutexLocker locker(&m_mutex);
    const qint64 msecs = nowMsecs();
    if (needsInit(msecs))
        init();

    m_line.resize(0);
    m_timeStamp.append(m_line, msecs);
    m_line.append(" [").append(levelWord(type)).append("] ").append(message.toUtf8()).append('\n');
    if (m_toStandardError) {
        std::fwrite(m_line.constData(), 1, size_t(m_line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    writeAll(m_file.handle(), m_line.constData(), m_line.size());
}

QString Logger::levelToString(QtMsgType type)
{
    return QString::fromLatin1(levelWord(type));
}

QString Logger::getLogFileName() const
{
    return m_file.fileName();
}

QString Logger::getColor(QtMsgType type) const
{
    switch (type) {
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        return QStringLiteral("red");
    default:
        return QStringLiteral("darkBlue");
    }
}

void Logger::forward(QtMsgType type, const QString &text)
{
    emit message(QStringLiteral("<font color=\"%1\"> %2").arg(getColor(type), text));
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Q_UNUSED(context)
    // Created on the first message (C++ makes this thread-safe) and kept to the end of the
    // process: the writer survives in-process restarts.
    static Logger *const writer = new Logger(QStringLiteral("Vardeon"));
    writer->log(type, text);
}
