#include "logger.h"

#include "platformpaths.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>

namespace {

QMutex s_clockMutex;
std::function<QDateTime()> s_clock;

} // namespace

Logger::Logger(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_version(QCoreApplication::applicationVersion())
    , m_logDir(PlatformPaths::applicationDir() + QStringLiteral("/logs/"))
{
    init();
}

Logger::~Logger()
{
    QMutexLocker locker(&m_mutex);
    m_stream.flush();
    m_file.close();
}

void Logger::setClockForTesting(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&s_clockMutex);
    s_clock = std::move(clock);
}

QDateTime Logger::now()
{
    QMutexLocker locker(&s_clockMutex);
    return s_clock ? s_clock() : QDateTime::currentDateTime();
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
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));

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
    m_stream.setDevice(nullptr);
    m_file.close();
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_toStandardError = false;
        m_stream.setDevice(&m_file);
        m_stream.setCodec("UTF-8");
        qInfo().noquote() << QStringLiteral("Log file : ") + path;
    } else {
        m_toStandardError = true;
        std::fprintf(stderr, "%s Failed to open log file. \n", qPrintable(m_file.errorString()));
    }
}

void Logger::log(QtMsgType type, const QString &message)
{
    QMutexLocker locker(&m_mutex);
    const QDateTime current = now();
    const QDateTime created = fileDateTime(m_file.fileName());
    const bool newDay = created.isValid() && created.date().daysTo(current.date()) >= 1;
    if (newDay || !QFileInfo::exists(m_file.fileName()))
        init();

    const QString line
        = QStringLiteral("%1 [%2] %3").arg(current.toString(Qt::ISODateWithMs), levelToString(type), message);
    if (m_toStandardError) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fflush(stderr);
        return;
    }
    m_stream << line << '\n';
    m_stream.flush();
    m_file.flush();
}

QString Logger::levelToString(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG");
    case QtWarningMsg:
        return QStringLiteral("WARNING");
    case QtCriticalMsg:
        return QStringLiteral("ERROR");
    case QtFatalMsg:
        return QStringLiteral("FATAL");
    case QtInfoMsg:
        return QStringLiteral("INFO");
    }
    return QStringLiteral("UNKNOWN");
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
