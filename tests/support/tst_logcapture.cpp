// The log-capture helper of the tests: safe while other threads go on logging.
#include "logcapture.h"

#include <QAtomicInt>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

class TestLogCapture : public QObject
{
    Q_OBJECT

private slots:
    // Background threads log without pause while captures are made and destroyed, as a test
    // ends while the pool tasks of the code under test still log.
    void capturesComeAndGoWhileThreadsLog()
    {
        const QtMessageHandler outer
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        QAtomicInt stop(0);
        std::vector<std::thread> loggers;
        for (int t = 0; t < 4; ++t) {
            loggers.emplace_back([&stop] {
                while (!stop.loadAcquire())
                    qDebug("background message");
            });
        }
        for (int round = 0; round < 3000; ++round) {
            auto capture = std::make_unique<LogCapture>();
            qDebug("foreground %d", round);
            QVERIFY(capture->contains(QStringLiteral("foreground %1").arg(round)));
        }
        stop.storeRelease(1);
        for (std::thread &logger : loggers)
            logger.join();
        qInstallMessageHandler(outer);
    }

    void passesMessagesOnAndRestoresTheHandler()
    {
        static QStringList passedOn;
        passedOn.clear();
        const QtMessageHandler outer = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { passedOn << message; });
        {
            LogCapture capture;
            qWarning("captured");
            QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("captured")), 1);
        }
        qWarning("after");
        QCOMPARE(passedOn, (QStringList { QStringLiteral("captured"), QStringLiteral("after") }));
        qInstallMessageHandler(outer);
    }
};

QTEST_GUILESS_MAIN(TestLogCapture)
#include "tst_logcapture.moc"
