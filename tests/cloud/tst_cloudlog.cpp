// Secrets and reply bodies never reach the log: the calls that carry passwords, one-time codes
// and the device password are made for real, then the day's log file is searched for them.
#include "enginefixture.h"
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TstCloudLog : public QObject
{
    Q_OBJECT

private slots:
    void noSecretInTheLogFile()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // Routes Qt's messages through the program's logger, so everything the engine logs during
        // the calls lands in the log files under the app folder.
        qInstallMessageHandler(Logger::messageHandler);

        const QStringList secrets = { QStringLiteral("Pw-login-1"), QStringLiteral("Pw-old-2"),
            QStringLiteral("Pw-new-3"), QStringLiteral("Pw-reset-4"), QStringLiteral("Pw-profile-5"),
            QStringLiteral("Otp-6"), QStringLiteral("DevicePass-7"), QStringLiteral("Reply-body-8") };
        // The device password comes from the settings, and the reset email and one-time code are
        // placed straight into the engine's state, so these calls send them without a login step
        // first.
        EngineFixture::set(ROOT_PASS, QStringLiteral("DevicePass-7"));
        f.engine->email() = QStringLiteral("nurse@example.org");
        f.engine->otp() = QStringLiteral("Otp-6");
        // Every reply carries a secret in its body, and unitHealthStatus answers with a raw body,
        // so that logging a reply body would also be caught.
        f.server.setDefaultResponse(FakeCareServer::Response::accepted(
            { { QStringLiteral("hidden"), QStringLiteral("Reply-body-8") } }));
        f.server.setResponse(
            QStringLiteral("unitHealthStatus"), FakeCareServer::Response::raw("Reply-body-8"));

        QVERIFY(f.call(High, CHECK_VALID_USER, QStringLiteral("nurse"), QStringLiteral("Pw-login-1")));
        QVERIFY(f.call(High, CHANE_PASSWORD, QStringLiteral("Pw-old-2"), QStringLiteral("Pw-new-3")));
        QVERIFY(f.call(High, RESET_PASSWORD, QStringLiteral("Pw-reset-4")));
        QVERIFY(f.call(High, UPDATE_USER, QStringLiteral("Password"), QStringLiteral("Pw-profile-5")));
        QVERIFY(f.call(High, CHECK_OTP));
        QVERIFY(f.call(High, CONFIGURE_DEVICE));
        QVERIFY(f.call(High, UPDATE_DEVICE_HEALTH));
        // The handler is removed and its writes awaited (up to 10 s) before any file is read,
        // otherwise the last lines might still be missing.
        qInstallMessageHandler(nullptr);
        QVERIFY(Logger::waitForHandlerWritten(10000));

        QByteArray log;
        const QDir logs(f.app.filePath(QStringLiteral("logs")));
        // Every .log file is read, so the check does not depend on the name the day's log file
        // gets.
        for (const QString &name : logs.entryList({ QStringLiteral("*.log") }, QDir::Files)) {
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            log += file.readAll();
        }
        // These positive checks show the calls were logged at all, so a missing secret cannot be
        // explained by an empty log.
        QVERIFY2(log.contains("Sync service: Calling process: CHECK_VALID_USER"), "the calls were logged");
        QVERIFY(log.contains("Queuing api process=CHANE_PASSWORD"));
        for (const QString &secret : secrets)
            QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret));
    }
};

QTEST_MAIN(TstCloudLog)
#include "tst_cloudlog.moc"
