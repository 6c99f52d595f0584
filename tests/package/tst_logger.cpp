/*
 * Checks the Logger from outside: the name of its file and the form of its lines, one file per day
 * shared by runs, writing to the standard error stream when no file opens, the day's change,
 * retention by calendar days, reopening a file taken away, local time across zone and
 * daylight-saving changes, and whole lines from many threads. Several tests start a separate
 * program, whose path comes from LOG_PROBE_PATH, so that a fresh process logs, ends or crashes on
 * its own, sometimes while FrozenDisk keeps its folder from answering. The helpers read the logs
 * folder back, move a test clock that reaches the logger through Logger::setClockForTesting, set
 * TZ for a scope and wait for a child's output.
 */
#include "freezableappdir.h"
#include "frozendisk.h"
#include "logger.h"
#include "loopdisk.h"
#include "platformpaths.h"
#include "tempappdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// Group 1 is the level name; the pattern ends at the single space after the bracket, so
// capturedEnd() is where the message text begins, and the many-thread test appends its own tail to
// this pattern.
const QRegularExpression LinePattern(
    QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[(DEBUG|INFO|WARNING|ERROR|FATAL)\] )"));
// The version part is the one set in initTestCase, space included, followed by the date and time
// to the second; the dots are escaped so that only a literal ".log" ending matches.
const QRegularExpression FileNamePattern(
    QStringLiteral(R"(^Vardeon_1\.0\.198 MVP_\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d\.log$)"));

// Only "*.log" names, sorted by name, so that date-stamped files of one program and version come
// back oldest first; a missing logs folder gives an empty list.
QStringList logFiles(const QString &appDir)
{
    return QDir(appDir + QStringLiteral("/logs"))
        .entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name);
}

// A file that cannot be opened reads as no lines. The empty piece after a final newline is
// dropped, so "a\nb\n" gives two lines, while a last line with no newline is kept.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Lines reach the file from the writer's own thread: the tests wait for them, as a reader of
// the file would.
constexpr int WrittenWaitMs = 10000;

// Creates an empty file, or empties an existing one; the tests use it to put a file where the logs
// folder would be and to seed names for retention.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A clock that the test moves by hand.
struct FixedClock
{
    // The start time goes into the shared static before the clock is installed, and the
    // capture-less lambda reads that static on each call, so set() moves the time the logger sees
    // with no new installation.
    explicit FixedClock(const QDateTime &start)
    {
        *current() = start;
        Logger::setClockForTesting([] { return *current(); });
    }
    // Passes an empty function when the object goes, so a later test does not keep reading this
    // static.
    ~FixedClock() { Logger::setClockForTesting({}); }
    void set(const QDateTime &time) { *current() = time; }
    // A function-local static, so that a lambda without captures can reach it; all FixedClock
    // objects share this one time.
    static QDateTime *current()
    {
        static QDateTime time;
        return &time;
    }
};

// The process's time zone, for as long as the object lives.
class ZoneOverride
{
public:
    // Remembers whether TZ was set at all, and its value, before replacing it.
    explicit ZoneOverride(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_zone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
    }
    // A TZ that was set to an empty value is put back as set, while one that was never set is
    // removed again.
    ~ZoneOverride()
    {
        if (m_had)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
    }

private:
    bool m_had;
    QByteArray m_zone;
};

// The probe's lines from --lines / --wide.
QString probeLine(int i, bool wide)
{
    return QStringLiteral("line %1").arg(i) + (wide ? QString(1000, QLatin1Char('w')) : QString());
}

// The text of every log file in a program folder.
QString logText(const QString &appDir)
{
    // Each file's lines are joined by newlines but the files are run together with no separator;
    // callers only search the result with contains().
    QString text;
    for (const QString &name : logFiles(appDir))
        text += linesOf(appDir + QStringLiteral("/logs/") + name).join(QLatin1Char('\n'));
    return text;
}

// Reads a child's output until it holds text, waiting at most msecs.
bool awaitOutput(QProcess &process, QProcess::ProcessChannel channel, const QByteArray &text, int msecs)
{
    process.setReadChannel(channel);
    QDeadlineTimer deadline(msecs);
    QByteArray seen;
    // Output is added up across reads, so text split between two reads is still found.
    while (!(seen += process.readAll()).contains(text)) {
        // Gives up once the deadline has passed or no more output comes in the time left, for
        // example when the child has closed the channel.
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    // Every file name asserted below carries this version string.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("1.0.198 MVP")); }

    void fileNameAndLineFormat()
    {
        TempAppDir app;
        Logger logger(QStringLiteral("Vardeon"));
        // Waited on before any line is logged: the file exists from construction alone, and
        // exactly one is expected.
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        const QStringList files = logFiles(app.appDir());
        QCOMPARE(files.size(), 1);
        QVERIFY2(FileNamePattern.match(files.first()).hasMatch(), qPrintable(files.first()));
        QVERIFY(files.first().contains(QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"))));
        QCOMPARE(logger.getLogFileName(), app.appDir() + QStringLiteral("/logs/") + files.first());

        logger.log(QtDebugMsg, QStringLiteral("debug text"));
        logger.log(QtInfoMsg, QStringLiteral("info text"));
        logger.log(QtWarningMsg, QStringLiteral("warning text"));
        // QtCriticalMsg is expected to be written as ERROR, the fourth entry of levels; the colons
        // in the text must come through untouched.
        logger.log(QtCriticalMsg, QStringLiteral("critical text: fe80::1"));
        logger.log(QtFatalMsg, QStringLiteral("fatal text"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        const QStringList lines = linesOf(logger.getLogFileName());
        const QStringList levels = { QStringLiteral("DEBUG"), QStringLiteral("INFO"),
            QStringLiteral("WARNING"), QStringLiteral("ERROR"), QStringLiteral("FATAL") };
        const QStringList texts
            = { QStringLiteral("debug text"), QStringLiteral("info text"), QStringLiteral("warning text"),
                  QStringLiteral("critical text: fe80::1"), QStringLiteral("fatal text") };
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = LinePattern.match(lines.at(i));
            QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
            QCOMPARE(match.captured(1), levels.at(i));
            // The message is whatever follows the level's closing bracket and its space, compared
            // whole.
            QCOMPARE(lines.at(i).mid(match.capturedEnd()), texts.at(i));
        }
        // A value outside the message types reads as "UNKNOWN".
        QCOMPARE(Logger::levelToString(QtMsgType(42)), QStringLiteral("UNKNOWN"));
    }

    void twoRunsOnOneDayShareAFile()
    {
        TempAppDir app;
        QProcess probe;
        probe.start(qEnvironmentVariable("LOG_PROBE_PATH"), { app.appDir(), QStringLiteral("first run") });
        QVERIFY(probe.waitForFinished());
        // Only the first run's exit code is checked; the second run is awaited and then judged by
        // its output and the file.
        QCOMPARE(probe.exitCode(), 0);
        probe.start(qEnvironmentVariable("LOG_PROBE_PATH"), { app.appDir(), QStringLiteral("second run") });
        QVERIFY(probe.waitForFinished());
        const QStringList files = logFiles(app.appDir());
        QCOMPARE(files.size(), 1);
        QVERIFY(FileNamePattern.match(files.first()).hasMatch());
        // Messages raised inside the handler go to the standard error stream.
        QVERIFY(
            probe.readAllStandardError().contains("Selecting exisitng log file: " + files.first().toUtf8()));

        const QStringList lines = linesOf(app.appDir() + QStringLiteral("/logs/") + files.first());
        // Each run writes its argument as an INFO line and then "probe done" as a WARNING, so two
        // runs give four lines in one file.
        QCOMPARE(lines.size(), 4);
        for (const QString &line : lines)
            QVERIFY2(LinePattern.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines.at(0).endsWith(QStringLiteral("[INFO] first run")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("[WARNING] probe done")));
        QVERIFY(lines.at(2).endsWith(QStringLiteral("[INFO] second run")));
    }

    void unopenableFileFallsBackToStandardError()
    {
        TempAppDir app;
        // The logs folder cannot be made while a plain file holds its name, so the probe's file
        // does not open; both the failure notice and the logged line must appear on the standard
        // error stream.
        touch(app.appDir() + QStringLiteral("/logs")); // a file where the folder should be
        QProcess probe;
        probe.start(
            qEnvironmentVariable("LOG_PROBE_PATH"), { app.appDir(), QStringLiteral("still visible") });
        QVERIFY(probe.waitForFinished());
        const QByteArray err = probe.readAllStandardError();
        QVERIFY(err.contains(" Failed to open log file. "));
        QVERIFY(err.contains("[INFO] still visible"));
    }

    // The folder's path holds "_" and date-like parts; only the bare file name is read.
    void newDayStartsANewFile()
    {
        QTemporaryDir root;
        // The folder names hold underscores and a date-like part so that a parser reading the
        // whole path, not the bare file name, would go astray.
        const QString appDir = root.path() + QStringLiteral("/site_2020_01_01_00_00_00/bin_x");
        PlatformPaths::setApplicationDir(appDir);
        // Half a second before midnight; the first file's name takes the time to the second, so it
        // ends in 23_59_59 without the 500 ms.
        FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 500)));
        Logger logger(QStringLiteral("Vardeon"));
        logger.log(QtInfoMsg, QStringLiteral("before midnight"));
        logger.log(QtInfoMsg, QStringLiteral("still the first day"));
        // 0.6 s later by the clock the local date has changed, so this line opens a second file
        // named 00_00_00, the 100 ms again left out of the name.
        clock.set(QDateTime(QDate(2024, 5, 2), QTime(0, 0, 0, 100)));
        logger.log(QtInfoMsg, QStringLiteral("after midnight"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        // Resets the application folder so that later tests fall back to their own TempAppDir.
        PlatformPaths::setApplicationDir(QString());

        QCOMPARE(logFiles(appDir),
            (QStringList { QStringLiteral("Vardeon_1.0.198 MVP_2024_05_01_23_59_59.log"),
                QStringLiteral("Vardeon_1.0.198 MVP_2024_05_02_00_00_00.log") }));
        const QStringList first
            = linesOf(appDir + QStringLiteral("/logs/Vardeon_1.0.198 MVP_2024_05_01_23_59_59.log"));
        // Both lines logged before the clock moved stay in the first file, and the line stamp,
        // unlike the name, keeps the milliseconds.
        QCOMPARE(first.size(), 2);
        QVERIFY(first.at(0).startsWith(QStringLiteral("2024-05-01T23:59:59.500 [INFO] before midnight")));
        QCOMPARE(linesOf(appDir + QStringLiteral("/logs/Vardeon_1.0.198 MVP_2024_05_02_00_00_00.log")),
            QStringList { QStringLiteral("2024-05-02T00:00:00.100 [INFO] after midnight") });
    }

    void retentionCountsCalendarDays()
    {
        TempAppDir app;
        // The logs folder is made first so that the seeded files exist before the Logger starts
        // and weighs them.
        QVERIFY(QDir().mkpath(app.appDir() + QStringLiteral("/logs")));
        const QString logs = app.appDir() + QStringLiteral("/logs/");
        // With the clock at 2024-05-20 12:00, the 05-05 file is 15 calendar days old and is
        // deleted although fewer than 15 days have passed, while the 05-06 file, 14 calendar days
        // old, is kept.
        const QStringList doomed = {
            QStringLiteral(
                "Vardeon_1.0.198 MVP_2024_05_05_23_59_59.log"), // 15 days by the calendar, 14.5 by the clock
            QStringLiteral("Vardeon_1.0.100 MVP_2024_04_01_08_00_00.log"), // an older version
            QStringLiteral("vardeon_1.0.198 MVP_2024_05_01_08_00_00.LOG"), // other case
        };
        const QStringList kept = {
            QStringLiteral("Vardeon_1.0.198 MVP_2024_05_06_00_00_00.log"), // 14 days
            QStringLiteral("Vardeon_1.0.198 MVP_not_a_date.log"), // unreadable date: never deleted
            QStringLiteral("Other_1.0_2020_01_01_00_00_00.log"), // another program's file
            QStringLiteral("Vardeon_1.0.198 MVP_2024_01_01_00_00_00.txt"), // not a log file
        };
        for (const QString &name : doomed + kept)
            touch(logs + name);
        // Installed before the Logger is built, so both the retention pass and the new file's name
        // use 2024-05-20 12:00.
        FixedClock clock(QDateTime(QDate(2024, 5, 20), QTime(12, 0)));
        Logger logger(QStringLiteral("Vardeon"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        QStringList expected = kept;
        expected << QStringLiteral("Vardeon_1.0.198 MVP_2024_05_20_12_00_00.log");
        expected.sort();
        // All files are listed, not only "*.log", so that the kept ".txt" file counts too; both
        // lists are sorted with the same rule before they are compared.
        QStringList remaining = QDir(logs).entryList(QDir::Files, QDir::Name);
        remaining.sort();
        QCOMPARE(remaining, expected);
    }

    void fileGoneWhileOpenIsOpenedAgain_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("removed") << false;
        QTest::newRow("renamed") << true;
    }

    void fileGoneWhileOpenIsOpenedAgain()
    {
        QFETCH(bool, renamed);
        TempAppDir app;
        Logger logger(QStringLiteral("Vardeon"));
        logger.log(QtInfoMsg, QStringLiteral("one"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        const QString path = logger.getLogFileName();
        const QString moved = app.appDir() + QStringLiteral("/moved.txt");
        // Either way the logger's open file is gone from the logs folder; a renamed file lives on
        // as moved.txt outside it.
        QVERIFY(renamed ? QFile::rename(path, moved) : QFile::remove(path));
        // The writer learns of it from the kernel's notice, taken on a thread of its own: at
        // once, though not necessarily before the very next line. The new file is named by
        // the time it is made, which may be a later second. (QTRY_VERIFY evaluates its
        // expression more than once: each evaluation logs one more line.)
        int sent = 0;
        // The comma operator logs one more "two n" line on each try and then checks that the
        // current file exists; sent counts the tries, so the expected lines can be rebuilt
        // afterwards.
        QTRY_VERIFY((logger.log(QtInfoMsg, QStringLiteral("two %1").arg(++sent)),
            logger.waitForWritten(WrittenWaitMs) && QFileInfo::exists(logger.getLogFileName())));
        logger.log(QtInfoMsg, QStringLiteral("three"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        const QString fresh = logger.getLogFileName();
        // Only the newly made file is left among the logs.
        QCOMPARE(logFiles(app.appDir()), QStringList { QFileInfo(fresh).fileName() });
        // The new file holds the last lines in order; a renamed file keeps the ones before.
        QStringList expected { QStringLiteral("[INFO] one") };
        for (int i = 1; i <= sent; ++i)
            expected << QStringLiteral("[INFO] two %1").arg(i);
        expected << QStringLiteral("[INFO] three");
        // With a rename, moved.txt holds the lines written before the writer noticed, so together
        // with the new file every line is present; with a removal those lines went with the file,
        // so only the tail of expected is compared.
        QStringList written = renamed ? linesOf(moved) : QStringList();
        const QStringList freshLines = linesOf(fresh);
        // The new file holds at least the last "two n" line, the one that found it, and "three".
        QVERIFY(freshLines.size() >= 2);
        written += freshLines;
        for (QString &line : written)
            line = line.section(QLatin1Char(' '), 1);
        QCOMPARE(written, renamed ? expected : expected.mid(expected.size() - freshLines.size()));
    }

    // Lines carry the local time across daylight-saving changes, and the day's file stays.
    void localTimeFollowsDaylightSaving_data()
    {
        QTest::addColumn<qint64>("firstUtc");
        QTest::addColumn<qint64>("secondUtc");
        QTest::addColumn<QString>("firstStamp");
        QTest::addColumn<QString>("secondStamp");
        // Each row gives two UTC instants, 200 ms apart in the changing rows, and the local stamps
        // expected for them under the zone set in the test.
        const auto utc = [](int month, int day, int h, int m, int s, int ms) {
            return QDateTime(QDate(2024, month, day), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch();
        };
        // 00:59:59.900 UTC is shown as 01:59:59.900 at one hour ahead, and 01:00:00.100 UTC as
        // 03:00:00.100 at two hours ahead: the local hour 02 is skipped.
        QTest::newRow("spring forward")
            << utc(3, 31, 0, 59, 59, 900) << utc(3, 31, 1, 0, 0, 100)
            << QStringLiteral("2024-03-31T01:59:59.900") << QStringLiteral("2024-03-31T03:00:00.100");
        // At two hours ahead 00:59:59.900 UTC is 02:59:59.900, and after the change to one hour
        // ahead 01:00:00.100 UTC is 02:00:00.100 again: the local hour 02 repeats.
        QTest::newRow("fall back") << utc(10, 27, 0, 59, 59, 900) << utc(10, 27, 1, 0, 0, 100)
                                   << QStringLiteral("2024-10-27T02:59:59.900")
                                   << QStringLiteral("2024-10-27T02:00:00.100");
        // Two hours ahead all day, the second instant lands at 23:59:59.999, the last moment of
        // the same local day.
        QTest::newRow("same offset") << utc(6, 1, 8, 0, 0, 0) << utc(6, 1, 21, 59, 59, 999)
                                     << QStringLiteral("2024-06-01T10:00:00.000")
                                     << QStringLiteral("2024-06-01T23:59:59.999");
    }

    void localTimeFollowsDaylightSaving()
    {
        QFETCH(qint64, firstUtc);
        QFETCH(qint64, secondUtc);
        QFETCH(QString, firstStamp);
        QFETCH(QString, secondStamp);
        const ZoneOverride zone("CET-1CEST,M3.5.0,M10.5.0/3");
        TempAppDir app;
        {
            // The logger starts an hour before the first instant; in every row that is still the
            // same local date (for example 00:59:59.900 local for spring forward), so all three
            // lines belong to one day's file.
            FixedClock clock(QDateTime::fromMSecsSinceEpoch(firstUtc - 3600 * 1000));
            Logger logger(QStringLiteral("Vardeon"));
            logger.log(QtInfoMsg, QStringLiteral("an hour before"));
            clock.set(QDateTime::fromMSecsSinceEpoch(firstUtc));
            logger.log(QtInfoMsg, QStringLiteral("first"));
            clock.set(QDateTime::fromMSecsSinceEpoch(secondUtc));
            logger.log(QtInfoMsg, QStringLiteral("second"));
            QVERIFY(logger.waitForWritten(WrittenWaitMs));
            const QStringList lines = linesOf(logger.getLogFileName());
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines.at(1), firstStamp + QStringLiteral(" [INFO] first"));
            QCOMPARE(lines.at(2), secondStamp + QStringLiteral(" [INFO] second"));
        }
        // Checked after the Logger is destroyed: the offset change made no second file for the
        // same day.
        QCOMPARE(logFiles(app.appDir()).size(), 1);
    }

    // A time zone set while the program runs shows in the lines within a minute.
    void newTimeZoneShowsWithinAMinute()
    {
        const ZoneOverride zone("UTC0");
        TempAppDir app;
        const qint64 start = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
        FixedClock clock(QDateTime::fromMSecsSinceEpoch(start));
        Logger logger(QStringLiteral("Vardeon"));
        logger.log(QtInfoMsg, QStringLiteral("in UTC"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        // Changed directly while the program runs; the ZoneOverride above still puts the old value
        // back when the test ends.
        qputenv("TZ", "JST-9");
        // 61 s later, past the minute; 08:01:01 UTC at nine hours ahead is the 17:01:01 expected
        // below.
        clock.set(QDateTime::fromMSecsSinceEpoch(start + 61 * 1000));
        logger.log(QtInfoMsg, QStringLiteral("in Tokyo"));
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        const QStringList lines = linesOf(logger.getLogFileName());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("2024-06-01T08:00:00.000 [INFO] in UTC"));
        QCOMPARE(lines.at(1), QStringLiteral("2024-06-01T17:01:01.000 [INFO] in Tokyo"));
    }

    void linesFromManyThreadsStayWhole()
    {
        TempAppDir app;
        Logger logger(QStringLiteral("Vardeon"));
        std::vector<std::thread> threads;
        // 8 threads of 1000 lines each, logging at the same time, so 8000 lines are expected.
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &logger] {
                for (int i = 0; i < 1000; ++i)
                    logger.log(QtDebugMsg,
                        QStringLiteral("thread %1 line %2 %3")
                            .arg(t)
                            .arg(i)
                            .arg(QString(40, QLatin1Char('x'))));
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY(logger.waitForWritten(WrittenWaitMs));
        const QStringList lines = linesOf(logger.getLogFileName());
        QCOMPARE(lines.size(), 8000);
        // LinePattern's level is group 1, so here group 2 is the thread number and group 3 the
        // line index.
        const QRegularExpression whole(
            LinePattern.pattern() + QStringLiteral(R"(thread (\d) line (\d+) x{40}$)"));
        // Every thread's lines whole, each once, in the order the thread logged them.
        std::vector<int> next(8, 0);
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            // next holds, per thread, the index its next line must carry; lines of different
            // threads may interleave, but each thread's own lines must come in order with none
            // missing or repeated.
            int &expected = next.at(size_t(match.captured(2).toInt()));
            QCOMPARE(match.captured(3).toInt(), expected);
            ++expected;
        }
        QCOMPARE(next, std::vector<int>(8, 1000));
    }

    // The program's disk stops answering: a thread that logs goes on at once, and the lines
    // reach the file in order once the disk answers again. Lines beyond what the queue holds are
    // counted, and the log says how many were lost where they would have been.
    void frozenDiskHoldsNoCaller_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("dropsSome");
        QTest::newRow("lines wait for the disk") << false << 200 << false;
        // The writer holds at most the batch it took before the disk stopped answering (no more
        // than the queue holds) while the queue fills again: three queues' worth is sure to
        // overflow.
        const int beyondQueue = int(3 * LogQueue::CapacityBytes / 1000);
        QTest::newRow("a full queue drops and counts") << true << beyondQueue << true;
    }

    void frozenDiskHoldsNoCaller()
    {
        QFETCH(bool, wide);
        QFETCH(int, count);
        QFETCH(bool, dropsSome);
        FreezableAppDir app;
        // The frozen-disk tests need a folder that FrozenDisk can freeze; where none can be made
        // the test is skipped rather than failed.
        if (!app.skip().isEmpty())
            QSKIP(qPrintable(app.skip()));
        QVERIFY2(app.error().isEmpty(), qPrintable(app.error()));
        QProcess probe;
        {
            // The disk stays frozen for this scope: the probe has to print "logged" while its
            // writes cannot reach the disk, showing that logging threads never wait for it, and
            // leaving the scope lets the disk answer again.
            FrozenDisk frozen(app.appDir());
            QVERIFY(frozen.isFrozen());
            // With --hold the probe waits until it is sent "go" below before it logs "probe done"
            // and exits.
            probe.start(qEnvironmentVariable("LOG_PROBE_PATH"),
                { app.appDir(), QStringLiteral("--hold"),
                    wide ? QStringLiteral("--wide") : QStringLiteral("--lines"), QString::number(count) });
            QVERIFY2(awaitOutput(probe, QProcess::StandardOutput, "logged", 20000),
                "the program did not get through its lines while its disk was frozen");
        }
        // The writer gets through what it holds before the program goes on.
        const QString last
            = dropsSome ? QStringLiteral(" lines were dropped here") : probeLine(count - 1, wide);
        // Waits for the writer to catch up after the thaw, before the probe is let go.
        QTRY_VERIFY_WITH_TIMEOUT(logText(app.appDir()).contains(last), 20000);
        probe.write("go\n");
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitCode(), 0);

        QCOMPARE(logFiles(app.appDir()).size(), 1);
        QStringList lines = linesOf(app.appDir() + QStringLiteral("/logs/") + logFiles(app.appDir()).first());
        for (QString &line : lines) {
            QVERIFY2(LinePattern.match(line).hasMatch(), qPrintable(line.left(100)));
            // Keeps the message only, dropping the stamp and the level.
            line = line.section(QLatin1Char(' '), 2);
        }
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.takeLast(), QStringLiteral("probe done"));
        int kept = 0;
        // Counts the lines that arrived, from the first, in the probe's own order.
        while (kept < lines.size() && lines.at(kept) == probeLine(kept, wide))
            ++kept;
        if (!dropsSome) {
            QCOMPARE(kept, count);
            QCOMPARE(lines.size(), count);
            return;
        }
        // Some lines reached the file and some were lost, followed by exactly one more line: the
        // note in the place of the lost ones.
        QVERIFY2(kept > 0 && kept < count, qPrintable(QString::number(kept)));
        QCOMPARE(lines.size(), kept + 1);
        const QRegularExpression note(QStringLiteral(R"(^Log writer: (\d+) lines were dropped here: .+$)"));
        const QRegularExpressionMatch match = note.match(lines.last());
        QVERIFY2(match.hasMatch(), qPrintable(lines.last().left(100)));
        // The count in the note plus the lines kept adds up to every line the probe logged, so no
        // line is lost uncounted.
        QCOMPARE(kept + match.captured(1).toInt(), count);
    }

    // A fatal message ends the program: its line is in the file first, or, with the disk
    // frozen, on the standard error stream without waiting for the disk.
    void fatalMessageIsKept_data()
    {
        QTest::addColumn<bool>("freeze");
        QTest::newRow("disk answers") << false;
        QTest::newRow("disk frozen") << true;
    }

    void fatalMessageIsKept()
    {
        QFETCH(bool, freeze);
        FreezableAppDir app;
        if (!app.skip().isEmpty())
            QSKIP(qPrintable(app.skip()));
        QVERIFY2(app.error().isEmpty(), qPrintable(app.error()));
        QProcess probe;
        std::unique_ptr<FrozenDisk> frozen;
        if (freeze) {
            frozen = std::make_unique<FrozenDisk>(app.appDir());
            QVERIFY(frozen->isFrozen());
        }
        probe.start(qEnvironmentVariable("LOG_PROBE_PATH"),
            { app.appDir(), QStringLiteral("--fatal"), QStringLiteral("--lines"), QStringLiteral("100") });
        if (freeze) {
            // With the disk frozen the fatal line must appear on the standard error stream before
            // the disk answers; only then is it thawed.
            QVERIFY2(awaitOutput(probe, QProcess::StandardError, "[FATAL] probe ends badly", 20000),
                "the fatal message did not reach the standard error stream while the disk was frozen");
            frozen.reset();
        }
        QVERIFY(probe.waitForFinished(20000));
        // A fatal message ends the probe as a crash in both rows.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        if (freeze)
            return;
        const QStringList lines
            = linesOf(app.appDir() + QStringLiteral("/logs/") + logFiles(app.appDir()).value(0));
        // With the disk answering, the 100 lines and then the fatal one are all in the file: 101
        // lines.
        QCOMPARE(lines.size(), 101);
        QVERIFY2(
            lines.last().endsWith(QStringLiteral(" [FATAL] probe ends badly")), qPrintable(lines.last()));
    }

    void forwardedMessageIsColoured()
    {
        TempAppDir app;
        Logger logger(QStringLiteral("Vardeon"));
        // The spy is checked without waiting, so forward() is expected to emit message() at once,
        // on the calling thread.
        QSignalSpy spy(&logger, &Logger::message);
        logger.forward(QtCriticalMsg, QStringLiteral("disk full"));
        logger.forward(QtInfoMsg, QStringLiteral("hello"));
        QCOMPARE(spy.size(), 2);
        // A critical message gets a red font prefix and an info message a dark blue one, each
        // followed by a space and the text.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("<font color=\"red\"> disk full"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("<font color=\"darkBlue\"> hello"));
    }
};

// Runs the slots under a QCoreApplication with no GUI, which the QSignalSpy and the QTRY macros
// need for their event handling.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
