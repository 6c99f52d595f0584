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
        qInstallMessageHandler(Logger::messageHandler);

        const QStringList secrets = { "Pw-login-1", "Pw-old-2", "Pw-new-3", "Pw-reset-4", "Pw-profile-5",
            "Otp-6", "DevicePass-7", "Reply-body-8" };
        EngineFixture::set(ROOT_PASS, "DevicePass-7");
        f.engine->email() = "nurse@example.org";
        f.engine->otp() = "Otp-6";
        f.server.setDefaultResponse(FakeCareServer::Response::accepted({ { "hidden", "Reply-body-8" } }));
        f.server.setResponse("unitHealthStatus", FakeCareServer::Response::raw("Reply-body-8"));

        QVERIFY(f.call(High, CHECK_VALID_USER, "nurse", "Pw-login-1"));
        QVERIFY(f.call(High, CHANE_PASSWORD, "Pw-old-2", "Pw-new-3"));
        QVERIFY(f.call(High, RESET_PASSWORD, "Pw-reset-4"));
        QVERIFY(f.call(High, UPDATE_USER, "Password", "Pw-profile-5"));
        QVERIFY(f.call(High, CHECK_OTP));
        QVERIFY(f.call(High, CONFIGURE_DEVICE));
        QVERIFY(f.call(High, UPDATE_DEVICE_HEALTH));
        qInstallMessageHandler(nullptr);

        QByteArray log;
        const QDir logs(f.app.filePath("logs"));
        for (const QString &name : logs.entryList({ "*.log" }, QDir::Files)) {
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            log += file.readAll();
        }
        QVERIFY2(log.contains("Sync service: Calling process: CHECK_VALID_USER"), "the calls were logged");
        QVERIFY(log.contains("Queuing api process=CHANE_PASSWORD"));
        for (const QString &secret : secrets)
            QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret));
    }
};

QTEST_MAIN(TstCloudLog)
#include "tst_cloudlog.moc"
