// Device tools started by the application: what they write, their time limit, their process
// group, and that starting one does not copy the application's address space.
#include "toolprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The minor page faults of the calling thread.
long threadFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

class TestToolProcess : public QObject
{
    Q_OBJECT

private slots:
    void outputsAndEmptyInput();
    void missingProgram();
    void timeLimit_data();
    void timeLimit();
    void addressSpaceNotCopied_data();
    void addressSpaceNotCopied();
};

void TestToolProcess::outputsAndEmptyInput()
{
    const ToolProcess::Result result = ToolProcess::run(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("cat; printf 'Zo\\303\\253 %s' \"$1\"; printf warn >&2; exit 3"),
            QStringLiteral("sh"), QStringLiteral("two words") },
        10000);
    QVERIFY(result.started);
    QVERIFY(!result.timedOut);
    QCOMPARE(QString::fromUtf8(result.out), QString::fromUtf8("Zo\xc3\xab two words"));
    QCOMPARE(result.err, QByteArray("warn"));
}

void TestToolProcess::missingProgram()
{
    const ToolProcess::Result result
        = ToolProcess::run(QStringLiteral("/nonexistent/program"), { QStringLiteral("x") }, 20000);
    QVERIFY(!result.started);
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.isEmpty());
}

// At the limit the program is killed; in a group of its own, what it started goes with it.
void TestToolProcess::timeLimit_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::addColumn<bool>("childSurvives");
    QTest::newRow("caller's group") << false << true;
    QTest::newRow("own group") << true << false;
}

void TestToolProcess::timeLimit()
{
    QFETCH(bool, ownGroup);
    QFETCH(bool, childSurvives);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    // The background sleep keeps no output open, so only the kill ends the wait.
    const ToolProcess::Result result = ToolProcess::run(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("sleep 30 >/dev/null 2>&1 & echo $! > '%1'; printf partial; exec sleep 30")
                .arg(pidFile) },
        500, ownGroup ? ToolProcess::Group::Own : ToolProcess::Group::Inherit);
    QVERIFY(result.started);
    QVERIFY(result.timedOut);
    QCOMPARE(result.out, QByteArray("partial"));
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(file.readAll().trimmed().toLongLong());
    QVERIFY(child > 0);
    if (childSurvives) {
        QVERIFY(processExists(child));
        ::kill(child, SIGKILL);
    } else {
        // Killed with the group; its parent is gone, so init reaps it.
        QTRY_VERIFY(!processExists(child));
    }
}

// The application is large: a tool started with a copy of its address space makes every page
// the application writes afterwards fault once (copy-on-write), on every thread. Started
// without a copy, writing the same pages costs no fault. A plain QProcess start is the
// reference that shows the count sees a copy.
void TestToolProcess::addressSpaceNotCopied_data()
{
    QTest::addColumn<QString>("starter");
    QTest::addColumn<bool>("copies");
    QTest::newRow("tool process") << "tool" << false;
    QTest::newRow("tool process, own group") << "group" << false;
    QTest::newRow("reference: QProcess") << "qprocess" << true;
}

void TestToolProcess::addressSpaceNotCopied()
{
    QFETCH(QString, starter);
    QFETCH(bool, copies);
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    const size_t pages = 8192;
    const size_t size = pages * pageSize;
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(memory != MAP_FAILED);
    madvise(memory, size, MADV_NOHUGEPAGE);
    auto *bytes = static_cast<volatile char *>(memory);
    for (size_t i = 0; i < size; i += pageSize)
        bytes[i] = 1;

    if (starter == QLatin1String("qprocess")) {
        QProcess process;
        process.start(QStringLiteral("/bin/true"), QStringList());
        QVERIFY(process.waitForFinished(10000));
    } else {
        const ToolProcess::Result result = ToolProcess::run(QStringLiteral("/bin/true"), {}, 10000,
            starter == QLatin1String("group") ? ToolProcess::Group::Own : ToolProcess::Group::Inherit);
        QVERIFY(result.started);
    }
    const long before = threadFaults();
    for (size_t i = 0; i < size; i += pageSize)
        bytes[i] = 2;
    const long faults = threadFaults() - before;
    munmap(memory, size);
    if (copies)
        QVERIFY2(faults >= long(pages) / 2, qPrintable(QString::number(faults)));
    else
        QVERIFY2(faults < long(pages) / 20, qPrintable(QString::number(faults)));
}

QTEST_GUILESS_MAIN(TestToolProcess)
#include "tst_toolprocess.moc"
