// Every status icon the facade and the device back end name (cloud state, battery level with
// and without the charger, Wi-Fi signal) is an image of the application's resources, so the
// status bar and the editors never point at a missing file.
#include "cloudstate.h"
#include "deviceactions.h"
#include "wifiparsers.h"

#include <QFile>
#include <QSet>
#include <QtTest>

static void initResources()
{
    Q_INIT_RESOURCE(qml);
}

class TestStatusIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initResources(); }
    void everyNamedIconIsAResource();
    void startIconsAreResources();
};

void TestStatusIcons::everyNamedIconIsAResource()
{
    QSet<QString> urls;
    for (CloudState state : { OFFLINE, ONLINE, SYNC_DOWNLOAD, SYNC_UPLOAD, SYNC_FINISHED })
        urls << CloudStateMachine::icon(state);
    for (int level = 0; level <= 100; ++level) {
        urls << DeviceActions::batteryIcon(level, false) << DeviceActions::batteryIcon(level, true)
             << WifiParsers::getWifiIcon(level);
    }
    // Four cloud states shown, twenty battery steps and the charging icon, five Wi-Fi levels.
    QCOMPARE(urls.size(), 4 + 21 + 5);
    for (const QString &url : qAsConst(urls)) {
        QVERIFY2(url.startsWith(QLatin1String("qrc:/")), qPrintable(url));
        QVERIFY2(QFile::exists(url.mid(3)), qPrintable(url));
    }
}

// The status bar's Wi-Fi icon before the back end's first report. (The storage report's icons
// name no image; no page shows them.)
void TestStatusIcons::startIconsAreResources()
{
    const QString url = DeviceActions::startStatus().wifi.value(QStringLiteral("icon")).toString();
    QVERIFY2(url.startsWith(QLatin1String("qrc:/")), qPrintable(url));
    QVERIFY2(QFile::exists(url.mid(3)), qPrintable(url));
}

QTEST_GUILESS_MAIN(TestStatusIcons)
#include "tst_statusicons.moc"
