// The whole tablet application killed without warning, again and again: a scripted user writes
// and saves prescription pages and admission books in the real program against the stand-in
// care server, while the connection comes and goes, the server sometimes refuses or answers
// late and the application sometimes restarts itself; every round ends with SIGKILL at a random
// moment. Afterwards the application still starts, every page whose save it reported reached
// the server with exactly its ink, and no order file is ever left half-written.
//
// VARDEON_CRASH_ROUNDS sets the number of rounds (100 by default), VARDEON_TEST_SEED replays a run.
#include "../facade/residentfiles.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filemanager.h"
#include "inktext.h"
#include "loggedindevice.h"
#include "orderstestenv.h"
#include "privatebus.h"
#include "rmusersettings.h"
#include "sessionfiles.h"
#include "testseed.h"
#include "vocabulary.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Response = FakeCareServer::Response;

const QString kResident = QStringLiteral("P1");
const QString kRoleGroup = QStringLiteral("NURSES");
const QString kPin = QStringLiteral("1234");

// The program with the scripted user; its output is collected line by line.
class Driver
{
public:
    explicit Driver(const QStringList &arguments)
    {
        m_process.setProgram(qEnvironmentVariable("APPCRASH_DRIVER"));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // With AddressSanitizer: the program is always killed, so it never looks for leaks, and
        // the exact unwinder that records their allocation stacks only slows every start down
        // by about a quarter. Memory errors are still reported, with frame-pointer stacks.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString asan = QStringLiteral("ASAN_OPTIONS");
        if (environment.contains(asan))
            environment.insert(asan, environment.value(asan) + QStringLiteral(":fast_unwind_on_malloc=1"));
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collect(); });
        m_process.start();
        m_clock.start();
    }
    ~Driver() { kill(); }

    // Milliseconds from the start to READY; -1 before it.
    qint64 readyAfter() const { return m_readyAfter; }

    bool started() { return m_process.waitForStarted(10000); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Runs the event loop (the server answers meanwhile) until the program printed READY and
    // then reported `saves` saved pages or admission books, ended, or timeoutMs passed.
    bool waitFor(int saves, int timeoutMs)
    {
        const auto reached = [this, saves] { return m_ready && m_saves >= saves; };
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
            if (reached())
                loop.quit();
        });
        QObject::connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
            &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (!reached() && running())
            loop.exec();
        return reached();
    }

    // Runs the event loop for ms while the program works.
    void runFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // False when the program is still running a minute after SIGKILL.
    bool kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.kill();
        const bool ended = m_process.waitForFinished(60000);
        collect();
        return ended;
    }

    QStringList lines(const QString &tag) const
    {
        QStringList found;
        for (const QString &line : m_lines) {
            if (line.startsWith(tag + QLatin1Char(' ')))
                found << line.mid(tag.size() + 1);
        }
        return found;
    }
    // What the program printed, how it ended and the end of its error output.
    QString report()
    {
        QString text = m_lines.join(QLatin1Char('\n'));
        if (!running())
            text += QStringLiteral("\n[ended with exit code %1%2]")
                        .arg(m_process.exitCode())
                        .arg(m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed")
                                                                           : QString());
        return text + QLatin1Char('\n') + QString::fromUtf8(m_process.readAllStandardError().right(3000));
    }

private:
    void collect()
    {
        m_buffer += m_process.readAllStandardOutput();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            m_lines << line;
            if (line == QLatin1String("READY") && !m_ready) {
                m_ready = true;
                m_readyAfter = m_clock.elapsed();
            } else if (line.startsWith(QLatin1String("SAVED "))
                || line.startsWith(QLatin1String("BOOKSAVED")))
                ++m_saves;
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_ready = false;
    int m_saves = 0;
    QElapsedTimer m_clock;
    qint64 m_readyAfter = -1;
};

} // namespace

class TestAppCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtRandomMomentsLosesNoSavedPage();

private:
    void prepareDevice();
    void setOnline(bool online);
    // Every committed page has its ink, page information and metadata, each readable.
    void checkNoHalfWrittenOrder(const QString &round);
    QSet<QString> acceptedInks() const;
    QString logTail() const;
    // Prints what a failure message cannot hold: the program's output and the end of its log.
    void explain(Driver &driver) const;

    std::unique_ptr<OrdersTestEnv> m_env;
    std::unique_ptr<FakeCareServer> m_server;
    std::unique_ptr<PrivateBus> m_bus;
};

void TestAppCrash::initTestCase()
{
    QVERIFY(QFile::exists(qEnvironmentVariable("APPCRASH_DRIVER")));
    m_env = std::make_unique<OrdersTestEnv>();
    m_server = std::make_unique<FakeCareServer>();
    QVERIFY(m_server->start());
    m_server->setDefaultResponse(Response::accepted());
    prepareDevice();
    if (QTest::currentTestFailed())
        return;
    m_bus = std::make_unique<PrivateBus>(m_env->app().deviceRoot());
    QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
}

// A configured tablet with a logged-in nurse who may write prescriptions and admissions, the
// facility's paper types with their form images and one resident, all as the program caches
// them (encrypted under the device key of its settings).
void TestAppCrash::prepareDevice()
{
    const QString data = m_env->dataDir();
    QVERIFY(prepareLoggedInDevice(*m_env, m_server->url().toString(), kRoleGroup, kPin));

    QVERIFY(ResidentFiles::writePaperTypes(data));
    for (const char *version : { "RX-V1", "AD1-V1", "AD2-V1" }) {
        QImage form(468, 624, QImage::Format_Grayscale8);
        form.fill(255);
        QVERIFY(form.save(
            data + QStringLiteral("forms/Prescription/") + QLatin1String(version) + QStringLiteral(".png")));
    }
    QVERIFY(ResidentFiles::saveEncrypted(
        data + QStringLiteral("residents/") + kResident + QStringLiteral(".jbin"),
        QJsonDocument(
            ResidentFiles::resident(kResident, QStringLiteral("Ada"), { QStringLiteral("Latex") }))));
    QVERIFY(SessionFiles::writeMenuAccess(data,
        { { kRoleGroup,
            QJsonObject { { QStringLiteral("PRESCRIPWRITE"), QStringLiteral("X") },
                { QStringLiteral("NEWADMISSION"), QStringLiteral("X") } } } }));
}

void TestAppCrash::setOnline(bool online)
{
    const QString down = m_env->app().deviceRoot() + QStringLiteral("/bin/ping.down");
    if (online)
        QFile::remove(down);
    else
        writeFileBytes(down, QByteArray());
}

void TestAppCrash::checkNoHalfWrittenOrder(const QString &round)
{
    const QString folder = m_env->prescriptionDir();
    for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.sbin") }, QDir::Files)) {
        const QString base = folder + QLatin1Char('/') + name.left(name.lastIndexOf(QLatin1Char('.')));
        const QString what = round + QLatin1Char(' ') + name;
        const QByteArray ink = readFileBytes(base + QStringLiteral(".sbin")).trimmed();
        QVERIFY2(!ink.isEmpty() && isInkText(ink), qPrintable(what));
        const QJsonObject info = FileManager::loadJson(base + QStringLiteral(".bbin"), true).object();
        QVERIFY2(!info.value(QStringLiteral("page_info_code")).toString().isEmpty(), qPrintable(what));
        const QString meta = FileManager::readFile(base + QStringLiteral(".mbin"), true);
        QVERIFY2(QJsonDocument::fromJson(meta.toUtf8()).isObject(), qPrintable(what));
    }
    // Every admission book is whole, and every committed page ink parses.
    const QDir books(m_env->dataDir() + QStringLiteral("admissionOrders"));
    for (const QString &name : books.entryList({ QStringLiteral("*.ajbin") }, QDir::Files)) {
        const QJsonObject book = FileManager::loadJson(books.filePath(name), true).object();
        QVERIFY2(book.value(QStringLiteral("bookCover")).isObject()
                && book.value(QStringLiteral("bookData")).isArray(),
            qPrintable(round + QLatin1Char(' ') + name));
    }
    for (const QString &name : books.entryList({ QStringLiteral("*.sbin") }, QDir::Files))
        QVERIFY2(isInkText(readFileBytes(books.filePath(name)).trimmed()),
            qPrintable(round + QLatin1Char(' ') + name));
}

QSet<QString> TestAppCrash::acceptedInks() const
{
    QSet<QString> inks;
    for (const FakeCareServer::Request &request : m_server->requestsFor(QStringLiteral("createOrder"))) {
        if (request.answeredYes())
            inks.insert(request.bodyItem(QStringLiteral("file_data")));
    }
    return inks;
}

void TestAppCrash::explain(Driver &driver) const
{
    qInfo().noquote() << "the program's output:\n"
                      << driver.report() << "\nthe end of its log:\n"
                      << logTail();
}

QString TestAppCrash::logTail() const
{
    const QDir logs(m_env->app().filePath(QStringLiteral("logs")));
    const QStringList names = logs.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        return QString();
    return QString::fromUtf8(readFileBytes(logs.filePath(names.last())).right(6000));
}

void TestAppCrash::killedAtRandomMomentsLosesNoSavedPage()
{
    QRandomGenerator random(testSeed());
    const int rounds = qEnvironmentVariableIsSet("VARDEON_CRASH_ROUNDS")
        ? qMax(1, qEnvironmentVariableIntValue("VARDEON_CRASH_ROUNDS"))
        : 100;
    const QString appDir = m_env->app().appDir();

    QElapsedTimer clock;
    clock.start();
    QSet<QString> saved; // the ink of every page whose save the program reported
    int shortRounds = 0;
    qint64 startup = 2000; // ms from the start of the program to its resident pages
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("round %1").arg(round);
        setOnline(random.bounded(5) != 0);
        const int delay = int(random.bounded(40));
        m_server->setResponse(QStringLiteral("createOrder"),
            random.bounded(4) == 0 ? Response::refused().delayed(delay)
                                   : Response::accepted().delayed(delay));
        QStringList arguments { QStringLiteral("--app-dir"), appDir, QStringLiteral("--serial"),
            QString::number(round * 100), QStringLiteral("--resident"), kResident, QStringLiteral("--pin"),
            kPin };
        if (random.bounded(10) == 0)
            arguments << QStringLiteral("--restart-after") << QString::number(random.bounded(3));

        Driver driver(arguments);
        QVERIFY2(driver.started(), qPrintable(name));
        if (random.bounded(4) != 0) {
            // A short round: killed while it starts, recovers its files and sends what waits (the
            // window is the start-up time last seen, so it scales with the machine and the build).
            ++shortRounds;
            driver.runFor(int(random.bounded(quint32(startup))));
        } else {
            // Killed after a few saves, somewhere in the work on the next page: the moments are
            // counted from what the program reported, so a slow machine moves them all alike.
            const int saves = int(random.bounded(3));
            const bool reached = driver.waitFor(saves, 90000);
            if (!reached)
                explain(driver);
            QVERIFY2(reached,
                qPrintable(
                    name + QStringLiteral(": the application did not start or save %1 pages").arg(saves)));
            startup = qMax<qint64>(1000, driver.readyAfter());
            driver.runFor(int(random.bounded(1500)));
        }
        QVERIFY2(driver.kill(), qPrintable(name + QStringLiteral(": the program outlived SIGKILL")));

        const QStringList problems
            = driver.lines(QStringLiteral("STUCK")) + driver.lines(QStringLiteral("NOTSAVED"));
        if (!problems.isEmpty())
            explain(driver);
        QVERIFY2(problems.isEmpty(),
            qPrintable(name + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
        for (const QString &ink :
            driver.lines(QStringLiteral("SAVED")) + driver.lines(QStringLiteral("BOOK")))
            saved.insert(ink);
        checkNoHalfWrittenOrder(name);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo() << "pages saved:" << saved.size() << "in" << rounds << "rounds," << shortRounds
            << "of them short," << clock.elapsed() << "ms";
    QVERIFY(saved.size() >= rounds / 10);

    // Online, with a server that takes everything: the application still starts and sends what
    // is left.
    setOnline(true);
    m_server->setResponse(QStringLiteral("createOrder"), Response::accepted());
    Driver last({ QStringLiteral("--app-dir"), appDir, QStringLiteral("--idle") });
    QVERIFY(last.started());
    const bool up = last.waitFor(0, 90000);
    if (!up)
        explain(last);
    QVERIFY2(up, "the application did not start");
    QTRY_VERIFY_WITH_TIMEOUT((saved - acceptedInks()).isEmpty() || !last.running(), 120000);
    const QSet<QString> lost = saved - acceptedInks();
    if (!lost.isEmpty())
        qInfo().noquote() << "never accepted:" << QStringList(lost.values()).join(QLatin1Char('\n'))
                          << logTail();
    QCOMPARE(lost.size(), 0);
    QVERIFY(last.lines(QStringLiteral("STUCK")).isEmpty());
    last.kill();
    checkNoHalfWrittenOrder(QStringLiteral("at the end"));
    // What a save leaves when it is interrupted is cleared when the application starts.
    QDirIterator leftovers(
        m_env->dataDir(), { QStringLiteral("*.part") }, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!leftovers.hasNext(), qPrintable(leftovers.hasNext() ? leftovers.next() : QString()));
}

QTEST_GUILESS_MAIN(TestAppCrash)
#include "tst_appcrash.moc"
