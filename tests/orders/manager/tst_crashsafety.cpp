// Orders survive the process being killed at any moment: every page whose save returned
// reaches the server, and no order is ever left half-written.
#include "fakecareserver.h"
#include "filemanager.h"
#include "inktext.h"
#include "killedchild.h"
#include "orderstestenv.h"
#include "testseed.h"
#include "vocabulary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Response = FakeCareServer::Response;

// Kill rounds. An instrumented child takes seconds to start on a busy machine, so the
// sanitizer build, which looks for memory errors on these paths rather than for rare moments,
// kills half as many.
#ifdef __SANITIZE_ADDRESS__
constexpr int Rounds = 12;
#else
constexpr int Rounds = 24;
#endif

} // namespace

// One writing program after another is killed at a random moment, each finding the orders that
// its predecessors left (refused ones among them, which it sends again while it writes); then one
// program sends all that is left. The rounds share that one application folder and server, each
// its own row; the send is a function of its own, because QtTest's limit on a function's time
// counts its rows together (its watchdog starts again between two rows only when it happens to run
// there), and all rounds and the send in one function came near it in an instrumented build on a
// busy machine.
class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtRandomMoment_data();
    void killedAtRandomMoment();
    void leftOrdersAllReachTheServer();

private:
    QString childPath() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/orderscrashchild");
    }
    QString folder() const { return m_env->dataDir() + QStringLiteral("prescriptionOrders"); }
    // Every committed order has its page information and metadata, readable, and ink that parses.
    void checkNoHalfWrittenOrder(const QString &round);

    std::unique_ptr<OrdersTestEnv> m_env;
    FakeCareServer m_server;
    QRandomGenerator m_random;
    QMap<QString, QString> m_saved; // page code -> ink its save committed
    int m_rounds = 0; // rounds run
};

void TestCrashSafety::initTestCase()
{
    QVERIFY(QFile::exists(childPath()));
    m_env = std::make_unique<OrdersTestEnv>();
    QVERIFY(m_env->isValid());
    // The child's device identity, so that its encrypted files read back here.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(UUID_CODE), QStringLiteral("crash-test-device"));
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS), QStringLiteral("02:00:00:00:00:09"));
    QVERIFY(m_server.start());
    m_random.seed(testSeed());
    qRegisterMetaType<QProcess::ExitStatus>();
}

void TestCrashSafety::checkNoHalfWrittenOrder(const QString &round)
{
    const QString base = folder() + QLatin1Char('/');
    for (const QString &name : QDir(folder()).entryList({ QStringLiteral("*.sbin") }, QDir::Files)) {
        const QString order = base + name.left(name.lastIndexOf(QLatin1Char('.')));
        QFile sbin(order + QStringLiteral(".sbin"));
        QVERIFY(sbin.open(QIODevice::ReadOnly));
        const QByteArray ink = sbin.readAll().trimmed();
        QVERIFY2(!ink.isEmpty() && isInkText(ink), qPrintable(round + QLatin1Char(' ') + name));
        const QJsonObject info = FileManager::loadJson(order + QStringLiteral(".bbin"), true).object();
        QVERIFY2(!info.value(QStringLiteral("page_info_code")).toString().isEmpty(),
            qPrintable(round + QLatin1Char(' ') + name));
        const QString meta = FileManager::readFile(order + QStringLiteral(".mbin"), true);
        QVERIFY2(
            QJsonDocument::fromJson(meta.toUtf8()).isObject(), qPrintable(round + QLatin1Char(' ') + name));
    }
}

void TestCrashSafety::killedAtRandomMoment_data()
{
    QTest::addColumn<int>("round");
    for (int round = 0; round < Rounds; ++round)
        QTest::addRow("round %d", round) << round;
}

void TestCrashSafety::killedAtRandomMoment()
{
    QFETCH(int, round);
    ++m_rounds;
    // Some answers are refusals (always those of the second round): those orders stay
    // archived and go out again later.
    m_server.setDefaultResponse(round == 1 || m_random.bounded(4) == 0
            ? Response::refused().delayed(int(m_random.bounded(15)))
            : Response::accepted().delayed(int(m_random.bounded(15))));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setProcessEnvironment(killedChildEnvironment());
    child.start(childPath(),
        { m_env->app().appDir(), m_server.url().toString(), QStringLiteral("write"),
            QString::number(round) });
    QVERIFY(child.waitForStarted());
    QSignalSpy output(&child, &QProcess::readyReadStandardOutput);
    // Its first line; an instrumented child on a busy machine may take seconds to start.
    QVERIFY(output.wait(30000));
    // Let it run for a random while, then kill it without warning.
    const int lifetime = 20 + int(m_random.bounded(200));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < lifetime)
        output.wait(lifetime - int(timer.elapsed()));
    child.kill();
    // An instrumented child gives back its memory slowly on a busy machine.
    QVERIFY(child.waitForFinished(30000));
    int saves = 0;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 2 && fields.at(0) == "SAVED") {
            m_saved.insert(QString::fromUtf8(fields.at(1)),
                QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2)));
            ++saves;
        }
    }
    QVERIFY(saves >= 1);
    checkNoHalfWrittenOrder(QStringLiteral("round %1").arg(round));
}

void TestCrashSafety::leftOrdersAllReachTheServer()
{
    if (m_rounds == 0)
        QSKIP("no program was killed before");
    qInfo() << "pages saved:" << m_saved.size() << "in" << m_rounds << "rounds";
    m_server.setDefaultResponse(Response::accepted());
    QProcess drain;
    drain.start(childPath(), { m_env->app().appDir(), m_server.url().toString(), QStringLiteral("drain") });
    QSignalSpy finished(&drain, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    // It reports each change of the pages left: the more pages were saved and the busier the
    // machine, the longer it takes, but no 70 s pass without a page going out.
    QSignalSpy progress(&drain, &QProcess::readyReadStandardOutput);
    while (finished.isEmpty()) {
        const int reports = progress.count();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || progress.count() > reports, 70000);
    }
    if (drain.exitCode() != 0)
        qInfo() << "left:" << QDir(folder()).entryList(QDir::Files)
                << drain.readAllStandardError().right(3000);
    QCOMPARE(drain.exitCode(), 0);

    // Every saved page was accepted at least once, with all of its ink; a refused request
    // counts for nothing.
    QMap<QString, QStringList> accepted;
    for (const FakeCareServer::Request &request : m_server.requests()) {
        if (request.answeredYes())
            accepted[request.bodyItem(QStringLiteral("page_info_code"))]
                << request.bodyItem(QStringLiteral("file_data"));
    }
    for (auto page = m_saved.cbegin(); page != m_saved.cend(); ++page)
        QVERIFY2(accepted.value(page.key()).contains(page.value()), qPrintable(page.key()));
}

QTEST_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
