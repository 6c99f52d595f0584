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

namespace {

using Response = FakeCareServer::Response;

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedAtRandomMomentsLosesNoSavedPage();

private:
    QString childPath() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/orderscrashchild");
    }
    // Every committed order has its page information and metadata, readable, and ink that parses.
    void checkNoHalfWrittenOrder(const QString &folder, const QString &round);
};

void TestCrashSafety::checkNoHalfWrittenOrder(const QString &folder, const QString &round)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList({ QStringLiteral("*.sbin") }, QDir::Files)) {
        const QString base = folder + QLatin1Char('/') + name.left(name.lastIndexOf(QLatin1Char('.')));
        QFile sbin(base + QStringLiteral(".sbin"));
        QVERIFY(sbin.open(QIODevice::ReadOnly));
        const QByteArray ink = sbin.readAll().trimmed();
        QVERIFY2(!ink.isEmpty() && isInkText(ink), qPrintable(round + QLatin1Char(' ') + name));
        const QJsonObject info = FileManager::loadJson(base + QStringLiteral(".bbin"), true).object();
        QVERIFY2(!info.value(QStringLiteral("page_info_code")).toString().isEmpty(),
            qPrintable(round + QLatin1Char(' ') + name));
        const QString meta = FileManager::readFile(base + QStringLiteral(".mbin"), true);
        QVERIFY2(
            QJsonDocument::fromJson(meta.toUtf8()).isObject(), qPrintable(round + QLatin1Char(' ') + name));
    }
}

void TestCrashSafety::killedAtRandomMomentsLosesNoSavedPage()
{
    QVERIFY(QFile::exists(childPath()));
    OrdersTestEnv env;
    // The child's device identity, so that its encrypted files read back here.
    env.setSetting(SETTINGS_KEYS_TO_STR.value(UUID_CODE), QStringLiteral("crash-test-device"));
    env.setSetting(SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS), QStringLiteral("02:00:00:00:00:09"));
    FakeCareServer server;
    QVERIFY(server.start());
    const QString url = server.url().toString();
    const QString folder = env.dataDir() + QStringLiteral("prescriptionOrders");
    QRandomGenerator random(testSeed());

    QElapsedTimer clock;
    clock.start();
    QMap<QString, QString> saved; // page code -> ink its save committed
    const int rounds = 24;
    for (int round = 0; round < rounds; ++round) {
        // Some answers are refusals (always those of the second round): those orders stay
        // archived and go out again later.
        server.setDefaultResponse(round == 1 || random.bounded(4) == 0
                ? Response::refused().delayed(int(random.bounded(15)))
                : Response::accepted().delayed(int(random.bounded(15))));
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setProcessEnvironment(killedChildEnvironment());
        child.start(
            childPath(), { env.app().appDir(), url, QStringLiteral("write"), QString::number(round) });
        QVERIFY(child.waitForStarted());
        QSignalSpy output(&child, &QProcess::readyReadStandardOutput);
        // Its first line; an instrumented child on a busy machine may take seconds to start.
        QVERIFY(output.wait(30000));
        // Let it run for a random while, then kill it without warning.
        const int lifetime = 20 + int(random.bounded(200));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < lifetime)
            output.wait(lifetime - int(timer.elapsed()));
        child.kill();
        // An instrumented child gives back its memory slowly on a busy machine.
        QVERIFY(child.waitForFinished(30000));
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() >= 2 && fields.at(0) == "SAVED")
                saved.insert(QString::fromUtf8(fields.at(1)),
                    QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2)));
        }
        checkNoHalfWrittenOrder(folder, QStringLiteral("round %1").arg(round));
    }
    QVERIFY(saved.size() >= rounds);
    qInfo() << "pages saved:" << saved.size() << "in" << clock.elapsed() << "ms";

    server.setDefaultResponse(Response::accepted());
    QProcess drain;
    drain.start(childPath(), { env.app().appDir(), url, QStringLiteral("drain") });
    QSignalSpy finished(&drain, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    // It reports each change of the pages left: the more pages were saved and the busier the
    // machine, the longer it takes, but no 70 s pass without a page going out.
    QSignalSpy progress(&drain, &QProcess::readyReadStandardOutput);
    while (finished.isEmpty()) {
        const int reports = progress.count();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || progress.count() > reports, 70000);
    }
    if (drain.exitCode() != 0)
        qInfo() << "left:" << QDir(folder).entryList(QDir::Files) << drain.readAllStandardError().right(3000);
    QCOMPARE(drain.exitCode(), 0);

    // Every saved page was accepted at least once, with all of its ink; a refused request
    // counts for nothing.
    QMap<QString, QStringList> accepted;
    for (const FakeCareServer::Request &request : server.requests()) {
        if (request.answeredYes())
            accepted[request.bodyItem(QStringLiteral("page_info_code"))]
                << request.bodyItem(QStringLiteral("file_data"));
    }
    for (auto page = saved.cbegin(); page != saved.cend(); ++page)
        QVERIFY2(accepted.value(page.key()).contains(page.value()), qPrintable(page.key()));
}

QTEST_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
