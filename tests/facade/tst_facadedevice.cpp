// Device actions and settings switches through the real facade: the cloud state, the battery,
// the power key, restart, power-off and the three resets, the switches, printers and updates.
#include "datafiles.h"
#include "engineprobe.h"
#include "facadefixture.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filewrites.h"
#include "heldpool.h"
#include "logcapture.h"
#include "pagefilesmade.h"
#include "sessionfiles.h"
#include "signalorder.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Access to the engine's state for the tests.
class TestAdapter : public TabletAdapter
{
public:
    using TabletAdapter::TabletAdapter;
    // Each accessor returns a reference into the engine, so a test can seed the name-to-code maps
    // or set the download flag in place.
    QMap<QString, QString> &storeMap() { return EngineProbe::storeCodes(*this); }
    QMap<QString, QString> &facilityMap() { return EngineProbe::facilityCodes(*this); }
    QMap<QString, QString> &unitMap() { return EngineProbe::unitCodes(*this); }
    bool &downloading() { return EngineProbe::newVersionDownloading(*this); }
};

// Makes the parent folders, then writes one byte. It is true only when exactly that byte was
// written.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Two calls the server never answers take both request slots, so later calls stay queued where
// the test can read them.
bool holdBothSlots(FakeCareServer &server, TabletAdapter *facade)
{
    // Returns false without touching the facade if the fake server cannot start.
    if (!server.start())
        return false;
    // Every request the server receives hangs unanswered, so it keeps its slot for the rest of the
    // test.
    server.setDefaultResponse(FakeCareServer::Response::hanging());
    FacadeFixture::setSetting(MOBILE_URL, server.url().toString());
    // The connected text is what the facade reads as online; manualUpdate shows that any other
    // text blocks a request.
    facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
    QSignalSpy received(&server, &FakeCareServer::requestReceived);
    facade->addProcess(High, USERS, QStringLiteral("busy1"), QString(), QString());
    facade->addProcess(High, USERS, QStringLiteral("busy2"), QString(), QString());
    // The loop waits until the server has seen both calls. It stops early when a wait times out,
    // which the check below then reports.
    while (received.count() < 2 && received.wait()) { }
    // The slots count as held only if exactly two calls are in flight.
    return facade->callsInFlight() == 2;
}

// Formats each queued item as "PROCESS:arg1", where the process name comes from APIPROCESS_TO_STR,
// for example "RECONFIGURE_DEVICE:1".
QStringList queued(TabletAdapter *facade)
{
    QStringList calls;
    for (const auto &item : facade->queuedItems())
        calls << APIPROCESS_TO_STR.value(item.value.process) + QLatin1Char(':') + item.value.arg1;
    return calls;
}

} // namespace

class TestFacadeDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cloudStateThroughTheFacade();
    void battery_data();
    void battery();
    void powerKey_data();
    void powerKey();
    void restartGoesThroughTheSeam_data();
    void restartGoesThroughTheSeam();
    void resets_data();
    void resets();
    void pagesBeingMadeLeaveNothingAfterTheRemoval_data();
    void pagesBeingMadeLeaveNothingAfterTheRemoval();
    void resetsNeedAGrant_data();
    void resetsNeedAGrant();
    void switches_data();
    void switches();
    void printers();
    void manualUpdate();
    void wifiOffEmptiesTheQueue();
    void deviceConfiguration();
    void configurationReply_data();
    void configurationReply();
    void lockRequests();
    void startValuesFromTheStores();
    void startValuesAnnouncedInOrder();

private:
    // startFacade only ever builds the facade as a TestAdapter, and this cast relies on that.
    TestAdapter *facade() { return static_cast<TestAdapter *>(m_fixture->facade.get()); }
    TestAdapter *startFacade();

    // Replaced for every test, except that the four tests named in sharesAFacade keep theirs
    // across rows.
    std::unique_ptr<FacadeFixture> m_fixture;
};

namespace {

// The rows of these tests share one facade: each row leaves nothing the next one relies on.
// The pause before a restart or power-off ends on a coarse timer, which may fire up to 5% early;
// the recorded time is counted in whole milliseconds, cut off.
bool afterTheRestartPause(qint64 elapsedMs)
{
    // The product is taken before the integer division so that no precision is lost. For a delay
    // of 2000 ms, for example, any time from 2000*95/100-1 = 1899 ms on is accepted.
    return elapsedMs >= TabletAdapter::kRestartDelayMs * 95 / 100 - 1;
}

// The data-driven tests whose rows reuse one facade instead of building a fresh one per row.
bool sharesAFacade()
{
    const QByteArray test = QTest::currentTestFunction();
    return test == "battery" || test == "switches" || test == "powerKey"
        || test == "restartGoesThroughTheSeam";
}

} // namespace

// A shared test whose facade already exists keeps its fixture. Otherwise the old fixture is
// destroyed before the new one is built, so two never exist at once.
void TestFacadeDevice::init()
{
    if (sharesAFacade() && m_fixture && m_fixture->facade)
        return;
    m_fixture.reset();
    m_fixture = std::make_unique<FacadeFixture>();
}

// Shared tests keep their fixture for the next row; the first test that does not share one drops
// it in init.
void TestFacadeDevice::cleanup()
{
    if (!sharesAFacade())
        m_fixture.reset();
}

// A shared facade is reused, but the recorded control calls, their times and the clock are reset,
// so each row measures only its own restart pause.
TestAdapter *TestFacadeDevice::startFacade()
{
    if (sharesAFacade() && m_fixture->facade) {
        m_fixture->control.calls.clear();
        m_fixture->control.at.clear();
        m_fixture->control.restartClock();
        return facade();
    }
    // No parent. The fixture's control is the seam that records restart, reboot, exit and
    // power-off calls instead of making them.
    m_fixture->facade = std::make_unique<TestAdapter>(nullptr, m_fixture->orders(), &m_fixture->control);
    m_fixture->control.restartClock();
    return facade();
}

void TestFacadeDevice::cloudStateThroughTheFacade()
{
    TestAdapter *f = startFacade();
    // A known start: offline, the loss already announced.
    f->changeInternetState(OFFLINE, true);
    f->changeInternetState(OFFLINE, true);
    // The spies are made after the two start calls, so they count only the changes below.
    QSignalSpy announced(f, &TabletAdapter::internetStateChanged);
    QSignalSpy resumed(f, &TabletAdapter::resumeArchivedOrders);
    QSignalSpy counted(f, &TabletAdapter::updatePendingOrdersCounter);
    const QString online = QStringLiteral("Internet is Connected");

    // A download sync only changes the icon and announces nothing.
    f->changeInternetState(SYNC_DOWNLOAD, false);
    QCOMPARE(f->property("cloudIcon").toString(), QStringLiteral("qrc:/Resources/icons/cloud_download.png"));
    f->changeInternetState(ONLINE, true);
    // Announced, and kept by the facade and in the settings file, but the download icon stays.
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toString(), online);
    QCOMPARE(f->property("lastInternetDown").toString(), online);
    QCOMPARE(FacadeFixture::setting(LAST_INTERNET_DOWN), online);
    // Waits for the settings store's pending writes before the file on disk is read.
    QVERIFY(epaper_settings->waitForIdle(10000));
    QVERIFY(readFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")))
                .contains("LAST_INTERNET_DOWN::Internet is Connected"));
    QCOMPARE(f->property("cloudIcon").toString(), QStringLiteral("qrc:/Resources/icons/cloud_download.png"));
    QCOMPARE(resumed.count(), 0);
    // The end of the sync brings the active icon and resumes the archived orders exactly once.
    f->changeInternetState(SYNC_FINISHED, false);
    QCOMPARE(f->property("cloudIcon").toString(), QStringLiteral("qrc:/Resources/icons/cloud_active.png"));
    QCOMPARE(resumed.count(), 1);
    // Losing the connection announces a time stamp in TIME_STAMP_FORMAT instead of the connected
    // text, and the facade keeps that time stamp.
    f->changeInternetState(OFFLINE, true);
    QCOMPARE(announced.count(), 2);
    const QString lost = announced.at(1).at(0).toString();
    QVERIFY(QDateTime::fromString(lost, TIME_STAMP_FORMAT).isValid());
    QCOMPARE(f->property("lastInternetDown").toString(), lost);
    QCOMPARE(f->property("cloudIcon").toString(), QStringLiteral("qrc:/Resources/icons/cloud_deactive.png"));
    // Every report ends with a count of the waiting orders.
    QCOMPARE(counted.count(), 4);
}

void TestFacadeDevice::battery_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("icon");
    // Levels under 10, such as 9 and 4, share the battery5 icon, while 10 already has its own.
    QTest::newRow("9") << 9 << "Discharging"
                       << "qrc:/Resources/icons/battery5.png";
    QTest::newRow("10") << 10 << "Discharging"
                        << "qrc:/Resources/icons/battery10.png";
    QTest::newRow("100") << 100 << "Full"
                         << "qrc:/Resources/icons/battery100.png";
    // The level 130 is kept as the percentage unchanged; only the icon stops at battery100.
    QTest::newRow("above 100") << 130 << "Full"
                               << "qrc:/Resources/icons/battery100.png";
    QTest::newRow("4") << 4 << "Discharging"
                       << "qrc:/Resources/icons/battery5.png";
    QTest::newRow("57") << 57 << "Discharging"
                        << "qrc:/Resources/icons/battery55.png";
    // The charging status picks the charging icon whatever the level, here at the same 57 that
    // otherwise gives battery55.
    QTest::newRow("charging") << 57 << "Charging"
                              << "qrc:/Resources/icons/battery-charging.svg";
}

// The rows share a facade, so each row's level and status replace those of the row before.
void TestFacadeDevice::battery()
{
    QFETCH(int, level);
    QFETCH(QString, status);
    QFETCH(QString, icon);
    TestAdapter *f = startFacade();
    f->changeBatteryHealth(level, status);
    QCOMPARE(f->property("batteryPercentage").toInt(), level);
    // The facade counts as charging only for the exact status text "Charging".
    QCOMPARE(f->property("batteryCharging").toBool(), status == QLatin1String("Charging"));
    QCOMPARE(f->property("batteryIcon").toString(), icon);
}

void TestFacadeDevice::powerKey_data()
{
    QTest::addColumn<qlonglong>("held");
    QTest::addColumn<bool>("shutdown");
    // 1000 ms is the longest hold that still means sleep; one millisecond more powers the device
    // off.
    QTest::newRow("1000 ms: sleep") << qlonglong(1000) << false;
    QTest::newRow("1001 ms: power off") << qlonglong(1001) << true;
}

void TestFacadeDevice::powerKey()
{
    QFETCH(qlonglong, held);
    QFETCH(bool, shutdown);
    TestAdapter *f = startFacade();
    QSignalSpy restarting(f, &TabletAdapter::deviceRestarting);
    QSignalSpy sleep(f, &TabletAdapter::finishPendingTransactionsThenSleep);
    // The signal is emitted on the facade itself, as the power key handler would.
    emit f->powerButtonPressed(held);
    // A short press asks for sleep once, with true, and records the device as InActive in the
    // statistics without any restart announcement.
    if (!shutdown) {
        QCOMPARE(sleep.count(), 1);
        QCOMPARE(sleep.at(0).at(0).toBool(), true);
        QCOMPARE(FacadeFixture::statistic(DEVICE_STATUS), QStringLiteral("InActive"));
        QCOMPARE(restarting.count(), 0);
        return;
    }
    QCOMPARE(restarting.count(), 1);
    QCOMPARE(
        restarting.at(0).at(0).toString(), QStringLiteral("Is powered off, press on power button to start"));
    // The power-off is not called at once; it waits for the restart pause.
    QVERIFY(m_fixture->control.calls.isEmpty());
    // QTRY_COMPARE polls the control until the single power-off call appears.
    QTRY_COMPARE(m_fixture->control.calls, QStringList { QStringLiteral("power off") });
    // The first recorded time is the number of milliseconds between restartClock and the call.
    QVERIFY2(afterTheRestartPause(m_fixture->control.at.first()),
        qPrintable(QString::number(m_fixture->control.at.first())));
    QCOMPARE(sleep.count(), 0);
}

void TestFacadeDevice::restartGoesThroughTheSeam_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("call");
    // A plain restart() goes to the application, which the control records as "exit 2".
    QTest::newRow("application") << 0 << "is restarting..."
                                 << "exit 2";
    QTest::newRow("device") << 1 << "is restarting..."
                            << "reboot";
    // restartDevSig ends in a device reboot, as restart(Device) does.
    QTest::newRow("restart from a page") << 2 << "is restarting..."
                                         << "reboot";
    // Switching users shows the logout message but exits like an application restart.
    QTest::newRow("switch user") << 3 << "is Logging you out..."
                                 << "exit 2";
}

void TestFacadeDevice::restartGoesThroughTheSeam()
{
    QFETCH(int, how);
    QFETCH(QString, message);
    QFETCH(QString, call);
    TestAdapter *f = startFacade();
    QSignalSpy restarting(f, &TabletAdapter::deviceRestarting);
    switch (how) {
    case 0:
        f->restart();
        break;
    case 1:
        f->restart(Device, message);
        break;
    case 2:
        emit f->restartDevSig();
        break;
    case 3:
        // The user switch writes SWITCH_USER as "1" and clears USER_CODE before the exit is
        // scheduled.
        f->changeUser();
        QCOMPARE(FacadeFixture::setting(SWITCH_USER), QStringLiteral("1"));
        QVERIFY(FacadeFixture::setting(USER_CODE).isEmpty());
        break;
    }
    QCOMPARE(restarting.count(), 1);
    QCOMPARE(restarting.at(0).at(0).toString(), message);
    // No entry point may call the control at once; every one waits for the pause.
    QVERIFY(m_fixture->control.calls.isEmpty());
    QTRY_COMPARE(m_fixture->control.calls, QStringList { call });
    QVERIFY2(afterTheRestartPause(m_fixture->control.at.first()),
        qPrintable(QString::number(m_fixture->control.at.first())));
}

void TestFacadeDevice::resets_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("settingsFileKept");
    // Each row expects its restart line to be logged exactly once.
    QTest::addColumn<QString>("logLine");
    const QString application
        = QStringLiteral("TabletAdapter::restart, target=Application, message=is restarting...");
    const QString device = QStringLiteral("TabletAdapter::restart, target=Device, message=is restarting...");
    // Reconfiguration keeps the settings file and exits; the two full resets remove it and reboot.
    QTest::newRow("reconfigure") << int(Reconfigure) << "exit 2" << true << application;
    QTest::newRow("factory reset") << int(FactoryReset) << "reboot" << false << device;
    QTest::newRow("erase all data") << int(EraseAllData) << "reboot" << false << device;
}

void TestFacadeDevice::resets()
{
    QFETCH(int, target);
    QFETCH(QString, then);
    QFETCH(bool, settingsFileKept);
    QFETCH(QString, logLine);
    TestAdapter *f = startFacade();
    LogCapture log;
    const QString data = m_fixture->dataDir();
    // One file in the data folder root and one in each subfolder the resets act on.
    for (const char *file :
        { "users.jbin", "prescriptionOrders/a.sbin", "admissionOrders/1.ajbin", "forms/f.jbin",
            "residents/r.jbin", "printQueue/p.png", "commandQueue/c.tar.gz", "UserGuide/g.pdf" })
        QVERIFY(touch(data + QLatin1String(file)));
    FacadeFixture::setSetting(USER_CODE, QStringLiteral("U1"));
    FacadeFixture::setSetting(STORE_CODE, QStringLiteral("S1"));
    FacadeFixture::setSetting(MOBILE_URL, QStringLiteral("https://care.example/api"));
    // Writes the settings to disk so that what the reset keeps or drops can be read back from the
    // file.
    epaper_settings->store();
    const QString settingsFile = m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin"));
    const QString statsFile = m_fixture->app.filePath(QStringLiteral("conf/Vardeon_stats.ini"));

    // Cache files the engine still has to write on the pool are written before the removal, not
    // after it.
    const CacheFolder &cache = EngineProbe::cache(*f);
    // A hundred cache writes are queued on the pool. After the reset and a flush none of them may
    // exist, so they must have run before the removal.
    for (int i = 0; i < 100; ++i)
        cache.saveLater(QJsonDocument(QJsonObject { { QStringLiteral("n"), i } }),
            QStringLiteral("pending%1.jbin").arg(i));

    // Everything is still there when the writers are told to stop.
    bool presentAtAnnouncement = false;
    // The lambda captures by reference and checks the file at the moment of the announcement. It
    // is read right after the emit, so the announcement has to happen during
    // notifyDeviceReconfigure.
    connect(f, &TabletAdapter::deviceRestarting, this,
        [&] { presentAtAnnouncement = QFile::exists(data + QStringLiteral("prescriptionOrders/a.sbin")); });
    emit f->notifyDeviceReconfigure(ReconfigureTarget(target));
    QVERIFY(presentAtAnnouncement);
    // By the time the emit returns, the removal has already happened.
    QVERIFY(!QFile::exists(data + QStringLiteral("users.jbin")));
    // The flush makes any cache write still queued finish. The pending files must then be absent,
    // having been written before the removal rather than after it.
    cache.flush();
    QVERIFY(QDir(data).entryList({ QStringLiteral("pending*") }, QDir::Files).isEmpty());
    QVERIFY(!QFile::exists(data + QStringLiteral("prescriptionOrders")));
    QVERIFY(!QFile::exists(data + QStringLiteral("forms")));
    // The residents survive only a reconfiguration, like the stats and settings files.
    QCOMPARE(QFile::exists(data + QStringLiteral("residents/r.jbin")), settingsFileKept);
    QCOMPARE(QFile::exists(statsFile), settingsFileKept);
    QCOMPARE(QFile::exists(settingsFile), settingsFileKept);
    if (settingsFileKept) {
        // Reconfiguration keeps the user, the time zone, the Wi-Fi address and the endpoint.
        const QByteArray kept = readFileBytes(settingsFile);
        QVERIFY(kept.contains("USER_CODE::U1"));
        QVERIFY(kept.contains("MOBILE_URL::https://care.example/api"));
        // The store code is among what reconfiguration drops.
        QVERIFY(!kept.contains("STORE_CODE"));
    }
    // The stopped settings store writes nothing any more.
    FacadeFixture::setSetting(STORE_CODE, QStringLiteral("S2"));
    // This store() happens after the reset, so the file must not reappear after a full reset and
    // must never contain the new code.
    epaper_settings->store();
    QCOMPARE(QFile::exists(settingsFile), settingsFileKept);
    QVERIFY(!readFileBytes(settingsFile).contains("S2"));

    // The restart comes through the control only after the pause, and only once.
    QVERIFY(m_fixture->control.calls.isEmpty());
    QTRY_COMPARE(m_fixture->control.calls, QStringList { then });
    QVERIFY2(afterTheRestartPause(m_fixture->control.at.first()),
        qPrintable(QString::number(m_fixture->control.at.first())));
    // The restart is logged as every restart is, once.
    QCOMPARE(log.count(QtInfoMsg, logLine), 1);
}

void TestFacadeDevice::pagesBeingMadeLeaveNothingAfterTheRemoval_data()
{
    // Any target below zero takes the logout path instead of a reset.
    QTest::addColumn<int>("target"); // -1: a logout
    QTest::addColumn<bool>("save");
    QTest::newRow("logout") << -1 << false;
    QTest::newRow("reconfigure") << int(Reconfigure) << false;
    QTest::newRow("factory reset") << int(FactoryReset) << false;
    // A Save & Send after the reset must be refused with one prescriptionOrderNotSaved.
    QTest::newRow("factory reset, then Save & Send") << int(FactoryReset) << true;
}

// A new page and a server page opened here the first time still have their files to be made (the
// threads that would make them are held, as behind a slow disk) when the user logs out or the
// device is reset: once the threads go on, nothing of either page lands in the data folder, and
// a Save & Send before the restart does not make them either.
void TestFacadeDevice::pagesBeingMadeLeaveNothingAfterTheRemoval()
{
    QFETCH(int, target);
    QFETCH(bool, save);
    TestAdapter *f = startFacade();
    FacadeFixture::setSetting(USER_CODE, QStringLiteral("U1"));
    const QString meta = QStringLiteral("{\"patient_code\":\"P1\",\"patient_name\":\"Ada\"}");
    const QString pages = m_fixture->dataDir() + QStringLiteral("prescriptionOrders");
    {
        // Both pools are held only inside this block; the held work may run once the block has
        // ended.
        HeldPool pool;
        HeldPool writes(FileWrites::threads());
        // A blank page and a server page are opened, which starts making their files.
        emit f->blankPrescriptionViewed(meta, QStringLiteral("RX"));
        emit f->syncPrescriptionViewed(meta, QStringLiteral("PG7"), QJsonObject());
        // A press and a release give the server page a stroke of ink.
        emit f->epaper_tablet_event(QPoint(100, 100), QEvent::TabletPress);
        emit f->epaper_tablet_event(QPoint(120, 110), QEvent::TabletRelease);
        // Nothing exists yet, because the threads that would write it are held.
        QVERIFY(!QFile::exists(pages));
        if (target < 0)
            f->appLogout();
        else
            emit f->notifyDeviceReconfigure(ReconfigureTarget(target));
        if (save) {
            QSignalSpy notSaved(f, &TabletAdapter::prescriptionOrderNotSaved);
            emit f->sendPrescriptionOrder();
            QCOMPARE(notSaved.count(), 1);
        }
    }
    // Waits until the page files that were held have been dealt with before the data folder is
    // checked.
    awaitPageFilesMade();
    // On failure the message lists the page files that were found.
    QVERIFY2(!QFile::exists(pages), qPrintable(QDir(pages).entryList(QDir::Files).join(QLatin1Char(' '))));
    // Nor the server page's ink drawn over its form.
    const QString inkLayer = m_fixture->dataDir() + DataFiles::inkLayer;
    QVERIFY2(!QFile::exists(inkLayer), qPrintable(inkLayer));
}

// MANAGER has X for both grants. NURSE has N for the factory reset and no SETTINGRECONFIG entry.
// UNKNOWN has no record at all.
void TestFacadeDevice::resetsNeedAGrant_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("queuedCalls");
    // Granted, each of the three reset calls queues one RECONFIGURE_DEVICE with its own argument.
    QTest::newRow("granted") << "MANAGER"
                             << QStringList { QStringLiteral("RECONFIGURE_DEVICE:1"),
                                    QStringLiteral("RECONFIGURE_DEVICE:2"),
                                    QStringLiteral("RECONFIGURE_DEVICE:3") };
    QTest::newRow("refused") << "NURSE" << QStringList {};
    // A role without a record must not inherit the MANAGER rights set just before it.
    QTest::newRow("no role record: nothing carried over") << "UNKNOWN" << QStringList {};
}

void TestFacadeDevice::resetsNeedAGrant()
{
    QFETCH(QString, role);
    QFETCH(QStringList, queuedCalls);
    TestAdapter *f = startFacade();
    QVERIFY(SessionFiles::writeMenuAccess(m_fixture->dataDir(),
        { { QStringLiteral("MANAGER"),
              QJsonObject { { QStringLiteral("SETTINGFACTRESET"), QStringLiteral("X") },
                  { QStringLiteral("SETTINGRECONFIG"), QStringLiteral("X") } } },
            { QStringLiteral("NURSE"),
                QJsonObject { { QStringLiteral("SETTINGFACTRESET"), QStringLiteral("N") },
                    { QStringLiteral("DASHBORD"), QStringLiteral("X") } } } }));
    // A former user's rights must not survive into this one's.
    f->setAccessLevel(QStringLiteral("MANAGER"));
    f->setAccessLevel(role);
    FakeCareServer server;
    // The slots are held so that granted resets stay in the queue, where they can be read.
    QVERIFY(holdBothSlots(server, f));
    // Each refused reset emits timeout.
    QSignalSpy refused(f, &TabletAdapter::timeout);
    f->reconfigureDevice();
    f->deviceFactoryReset();
    f->eraseAllData();
    QStringList wipes = queued(f).filter(QStringLiteral("RECONFIGURE_DEVICE"));
    wipes.sort();
    QCOMPARE(wipes, queuedCalls);
    // Three calls were made, so the refusals are three minus the number queued.
    QCOMPARE(refused.count(), 3 - queuedCalls.size());
    // After the second role is set, SETTINGRECONFIG reads N both for the nurse, whose record lacks
    // it, and for the unknown role.
    QCOMPARE(f->property("accessRoles").toJsonObject().value(QStringLiteral("SETTINGRECONFIG")).toString(),
        queuedCalls.isEmpty() ? QStringLiteral("N") : QStringLiteral("X"));
}

void TestFacadeDevice::switches_data()
{
    // Each row gives the facade slot to call by name, the property it changes and the key it
    // writes to the settings file.
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("key");
    QTest::newRow("printer") << QByteArray("changePrinterEnabled") << QByteArray("printerEnabled")
                             << "PRINTER_ENABLED";
    QTest::newRow("print after sending") << QByteArray("changePrintPrescriptionSetting")
                                         << QByteArray("printPrescription") << "AUTO_PRINT_ORDER";
    QTest::newRow("print question") << QByteArray("changeShowPrintOrderDialog")
                                    << QByteArray("showPrintOrderDialog") << "SHOW_PRINT_ORDER_DIALOG";
    QTest::newRow("central update") << QByteArray("changeCentralUpdateEnabled")
                                    << QByteArray("centralUpdateEnabled") << "CENTRAL_UPDATE";
    QTest::newRow("central print") << QByteArray("changeCentralPrintEnabled")
                                   << QByteArray("centralPrintEnabled") << "CENTRAL_PRINT";
    QTest::newRow("automatic update")
        << QByteArray("autoUpdateChanged") << QByteArray("autoUpdate") << "AUTO_UPDATE_STATUS";
}

void TestFacadeDevice::switches()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, property);
    QFETCH(QString, key);
    TestAdapter *f = startFacade();
    const QString settingsFile = m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin"));
    QSignalSpy relayed(f, &TabletAdapter::printerEnabledUpdated);
    // The notify signal is looked up through the meta-object, so that one spy serves every
    // property.
    const int notify = f->metaObject()
                           ->property(f->metaObject()->indexOfProperty(property.constData()))
                           .notifySignalIndex();
    QSignalSpy changed(f, f->metaObject()->method(notify));
    // The starting value is read as an int, because the property may not be a bool.
    const bool initial = f->property(property.constData()).toInt() != 0;
    // Flip, the same value again, then back: three writes but only two changes.
    for (bool on : { !initial, !initial, initial }) {
        // Calls the slot by name with a bool argument; the test fails if no slot with that name
        // and argument exists.
        QVERIFY(QMetaObject::invokeMethod(f, operation.constData(), Q_ARG(bool, on)));
        QCOMPARE(f->property(property.constData()).toInt(), on ? 1 : 0);
        QVERIFY(epaper_settings->waitForIdle(10000));
        // The file line is KEY::1 or KEY::0, since the bool goes to QString::number as an int.
        QVERIFY(readFileBytes(settingsFile)
                    .contains((key + QStringLiteral("::") + QString::number(on)).toUtf8()));
    }
    // Notified only on a change: flipped, (flipped again), back.
    QCOMPARE(changed.count(), 2);
    if (operation == "changePrinterEnabled") {
        // The print client hears of every switch, changed or not.
        QCOMPARE(relayed.count(), 3);
        QCOMPARE(relayed.at(0).at(0).toBool(), !initial);
    } else {
        // The other switches never relay to the print client.
        QCOMPARE(relayed.count(), 0);
    }
}

void TestFacadeDevice::printers()
{
    TestAdapter *f = startFacade();
    QSignalSpy test(f, &TabletAdapter::printTestFile);
    // No printers are known yet, so both choosing a printer and printing a test page fail.
    QVERIFY(!f->setDefaultPrinter(QStringLiteral("Ward A")));
    QVERIFY(!f->printTestPage(QStringLiteral("Ward A")));
    const QJsonObject wardA { { QStringLiteral("machine_no"), QStringLiteral("M1") },
        { QStringLiteral("ip_address"), QStringLiteral("10.0.0.5") }, { QStringLiteral("port"), 9100 },
        { QStringLiteral("tag_name"), QStringLiteral("Ward A") } };
    const QJsonObject wardB { { QStringLiteral("ip_address"), QStringLiteral("10.0.0.6") },
        { QStringLiteral("port"), QStringLiteral("631") },
        { QStringLiteral("tag_name"), QStringLiteral("Ward B") } };
    // The printer list is set straight on the property, as if the server had sent it.
    f->setProperty("availablePrinters", QJsonArray { wardA, wardB });

    QVERIFY(f->setDefaultPrinter(QStringLiteral("Ward B")));
    // The default printer is the JSON entry itself, unchanged.
    QCOMPARE(f->property("defaultPrinterObj").toJsonObject(), wardB);
    QCOMPARE(FacadeFixture::setting(PRINT_IP), QStringLiteral("10.0.0.6"));
    QCOMPARE(FacadeFixture::setting(PRINT_PORT), QStringLiteral("631"));
    QCOMPARE(FacadeFixture::setting(PRINTER_NAME), QStringLiteral("Ward B"));
    // An unknown name takes the first printer; a port given as a number is stored as text.
    QVERIFY(f->setDefaultPrinter(QStringLiteral("Ward Z")));
    QCOMPARE(f->property("defaultPrinterObj").toJsonObject(), wardA);
    QCOMPARE(FacadeFixture::setting(PRINT_PORT), QStringLiteral("9100"));

    // A test page goes to the named printer's ip and port, with the number 9100 sent as text.
    QVERIFY(f->printTestPage(QStringLiteral("Ward A")));
    // An unknown name still returns true but sends an empty ip and port; there is no fallback to
    // the first printer here.
    QVERIFY(f->printTestPage(QStringLiteral("Ward Z")));
    // An empty name returns false and sends nothing, which leaves two test pages in all.
    QVERIFY(!f->printTestPage(QString()));
    QCOMPARE(test.count(), 2);
    QCOMPARE(test.at(0), (QVariantList { QStringLiteral("10.0.0.5"), QStringLiteral("9100") }));
    QCOMPARE(test.at(1), (QVariantList { QString(), QString() }));
}

void TestFacadeDevice::manualUpdate()
{
    TestAdapter *f = startFacade();
    QSignalSpy toUpdater(f, &TabletAdapter::sendIPCMessage);
    QSignalSpy started(f, &TabletAdapter::newVerDownloadStarted);
    const QJsonObject offer { { QStringLiteral("version"), QStringLiteral("1.0.200 MVP") },
        { QStringLiteral("action"), 1 } };
    f->setProperty("newSoftwareVersion", offer);
    // Offline: nothing is asked of the updater.
    f->setProperty("lastInternetDown", QStringLiteral("2026-01-01 10:00:00"));
    QVERIFY(!f->updateSoftwareManually());
    QCOMPARE(toUpdater.count(), 0);

    f->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
    QVERIFY(f->updateSoftwareManually());
    QCOMPARE(toUpdater.count(), 1);
    // The updater gets the offer as compact JSON on one line, with the same fields.
    QCOMPARE(QJsonDocument::fromJson(toUpdater.at(0).at(0).toString().toUtf8()).object(), offer);
    QVERIFY(!toUpdater.at(0).at(0).toString().contains(QLatin1Char('\n')));
    // The offered version is recorded as the last downloaded one as soon as the updater is asked.
    QCOMPARE(FacadeFixture::setting(LAST_DOWNLOADED_APP_VERSION), QStringLiteral("1.0.200 MVP"));
    QVERIFY(f->downloading());
    // The same offer again: already on its way.
    QVERIFY(f->updateSoftwareManually());
    QCOMPARE(toUpdater.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toBool(), true);

    // The updater could not download it: the offer may be taken up again.
    f->onNewVerDownloadStarted(false);
    QVERIFY(!f->downloading());
    QCOMPARE(FacadeFixture::setting(LAST_DOWNLOADED_APP_VERSION), QStringLiteral("1.0.198 MVP"));
    QVERIFY(epaper_settings->waitForIdle(10000));
    QVERIFY(readFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")))
                .contains("LAST_DOWNLOADED_APP_VERSION::1.0.198 MVP"));
    QCOMPARE(started.last().at(0).toBool(), false);

    // The string-based SIGNAL form is used to find the notify signal.
    QSignalSpy ready(f, SIGNAL(newVersionReadyChanged()));
    f->onNewVersionInstalled(QStringLiteral("1.0.200 MVP"));
    // Installing twice notifies twice, so the signal fires on every call, not only on a change.
    f->onNewVersionInstalled(QStringLiteral("1.0.200 MVP"));
    QVERIFY(f->property("newVersionReady").toBool());
    QCOMPARE(ready.count(), 2);
}

void TestFacadeDevice::wifiOffEmptiesTheQueue()
{
    TestAdapter *f = startFacade();
    FakeCareServer server;
    QVERIFY(holdBothSlots(server, f));
    QSignalSpy switched(f, &TabletAdapter::startEnablingWifi);
    // A third call waits in the queue behind the two held ones.
    f->addProcess(MidHigh, LU_CODE, QStringLiteral("c"), QString(), QString());
    QCOMPARE(f->queuedItems().size(), 1);

    // Switching Wi-Fi off announces it, drops the queued call and ends the two calls in flight.
    f->enableWifi(false);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), false);
    QCOMPARE(f->queuedItems().size(), 0);
    QCOMPARE(f->callsInFlight(), 0);
    // Switching it on again restores none of the dropped calls.
    f->enableWifi(true);
    QCOMPARE(f->queuedItems().size(), 0);
    QCOMPARE(switched.last().at(0).toBool(), true);
}

void TestFacadeDevice::deviceConfiguration()
{
    TestAdapter *f = startFacade();
    QSignalSpy timeout(f, &TabletAdapter::timeout);
    // No endpoint: nothing is asked, and the page hears that it failed (not progress for ever).
    f->configureDevice_api(QStringLiteral("Store"), QStringLiteral("Home"), QStringLiteral("North"));
    QCOMPARE(timeout.count(), 1);
    QVERIFY(queued(f).isEmpty());

    FacadeFixture::setSetting(MOBILE_URL, QStringLiteral("https://care.example/api"));
    // The unit map stays empty, so the unit North is not found.
    f->storeMap().insert(QStringLiteral("Store"), QStringLiteral("S1"));
    f->facilityMap().insert(QStringLiteral("Home"), QStringLiteral("F1"));
    FakeCareServer server;
    QVERIFY(holdBothSlots(server, f));
    // Incomplete: the page hears timeout again and no CONFIGURE_DEVICE is queued.
    f->configureDevice_api(QStringLiteral("Store"), QStringLiteral("Home"), QStringLiteral("North"));
    QCOMPARE(timeout.count(), 2);
    QVERIFY(queued(f).filter(QStringLiteral("CONFIGURE_DEVICE")).isEmpty());
    // What was found stays in memory, unstored.
    QCOMPARE(FacadeFixture::setting(STORE_CODE), QStringLiteral("S1"));
    QVERIFY(epaper_settings->waitForIdle(10000));
    QVERIFY(
        !readFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin"))).contains("STORE_CODE"));

    // With the unit known, the request is queued behind the held slots, and all six values reach
    // the settings file.
    f->unitMap().insert(QStringLiteral("North"), QStringLiteral("U9"));
    f->configureDevice_api(QStringLiteral("Store"), QStringLiteral("Home"), QStringLiteral("North"));
    QCOMPARE(timeout.count(), 2);
    QCOMPARE(queued(f).filter(QStringLiteral("CONFIGURE_DEVICE")).size(), 1);
    QVERIFY(epaper_settings->waitForIdle(10000));
    const QByteArray file = readFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")));
    for (const char *line : { "STORE_CODE::S1", "STORE_NAME::Store", "FACILITY_CODE::F1",
             "FACILITY_NAME::Home", "UNIT_CODE::U9", "UNIT_NAME::North" })
        QVERIFY2(file.contains(line), line);
}

// Only an accepted configuration leaves the device configured, and it goes on to the login page.
void TestFacadeDevice::configurationReply_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << "accept" << true;
    QTest::newRow("refused") << "refuse" << false;
    QTest::newRow("server error") << "http500" << false;
}

void TestFacadeDevice::configurationReply()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    TestAdapter *f = startFacade();
    FakeCareServer server;
    QVERIFY(server.start());
    const QString action = QStringLiteral("configureDevice");
    // Chooses the server's reply to configureDevice for this row.
    if (answer == QLatin1String("accept"))
        server.setResponse(action, FakeCareServer::Response::accepted());
    else if (answer == QLatin1String("refuse"))
        server.setResponse(action, FakeCareServer::Response::refused(QStringLiteral("Unit is full")));
    else
        server.setResponse(action, FakeCareServer::Response::httpError(500));
    FacadeFixture::setSetting(MOBILE_URL, server.url().toString());
    f->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
    f->storeMap().insert(QStringLiteral("Store"), QStringLiteral("S1"));
    f->facilityMap().insert(QStringLiteral("Home"), QStringLiteral("F1"));
    f->unitMap().insert(QStringLiteral("North"), QStringLiteral("U9"));
    QSignalSpy userChanged(f, &TabletAdapter::tabletUserChanged);
    QSignalSpy replies(f, &TabletAdapter::apiResponseReceived);

    f->configureDevice_api(QStringLiteral("Store"), QStringLiteral("Home"), QStringLiteral("North"));
    // Waits up to 20 s for an API reply whose third argument names CONFIGURE_DEVICE, whatever its
    // outcome.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(replies.begin(), replies.end(),
                                 [](const QList<QVariant> &reply) {
                                     return reply.at(2).toString() == QLatin1String("CONFIGURE_DEVICE");
                                 }),
        20000);

    QCOMPARE(userChanged.count(), accepted ? 1 : 0);
    QVERIFY(epaper_settings->waitForIdle(10000));
    const QByteArray file = readFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")));
    QCOMPARE(file.contains("UNIT_CODE::U9"), accepted);
    QCOMPARE(file.contains("UNIT_NAME::North"), accepted);
    // The unit code stays in memory only after an acceptance.
    QCOMPARE(FacadeFixture::setting(UNIT_CODE).isEmpty(), !accepted);
    // A device left without a unit starts on the configuration page again.
    userChanged.clear();
    // With the user code cleared, fetching the stores leads to tabletUserChanged only on a
    // configured device.
    FacadeFixture::setSetting(USER_CODE, QString());
    f->getStores_api();
    QCOMPARE(userChanged.count(), accepted ? 1 : 0);
}

void TestFacadeDevice::lockRequests()
{
    TestAdapter *f = startFacade();
    QSignalSpy sleep(f, &TabletAdapter::finishPendingTransactionsThenSleep);
    // Before the main window allowed it, an idle lock does nothing.
    f->lockScreen();
    QVERIFY(!f->property("screenLocked").toBool());
    QCOMPARE(sleep.count(), 0);
    f->allowScreenLock();
    f->lockScreen();
    QVERIFY(f->property("screenLocked").toBool());
    QCOMPARE(sleep.count(), 0);
    // The lock status is the number of IDLE_LOCK as text, while the statistics hold its name.
    QCOMPARE(f->getLockStatus(), QString::number(int(IDLE_LOCK)));
    QCOMPARE(FacadeFixture::statistic(LOCK_STATUS), QStringLiteral("IDLE_LOCK"));
    // Locked already: the next idle expiry puts the device to sleep.
    f->lockScreen();
    QCOMPARE(sleep.count(), 1);
    QCOMPARE(sleep.at(0).at(0).toBool(), true);
    // While a download runs the device stays awake behind the sleep screen, and once the new
    // version is installed and nothing waits, it restarts.
    f->downloading() = true;
    f->lockScreen();
    QVERIFY(f->property("screenDoubleLock").toBool());
    QCOMPARE(sleep.count(), 1);
    QVERIFY(m_fixture->control.calls.isEmpty());
    // Once the new version is installed and the queue is empty, the next idle expiry reboots the
    // device.
    f->onNewVersionInstalled(QStringLiteral("1.0.200 MVP"));
    QVERIFY(f->queuedItems().isEmpty());
    f->lockScreen();
    QTRY_COMPARE(m_fixture->control.calls, QStringList { QStringLiteral("reboot") });

    // The sleep screen on a configuration page: releasing it leaves no PIN pad.
    f->onDeviceEnteringSleepMode();
    // Entering sleep mode sets deviceSleeping to 1 for the following releases.
    QCOMPARE(f->property("deviceSleeping").toInt(), 1);
    f->setProperty("configScreensVisible", true);
    f->releaseScreenDoubleLock();
    QVERIFY(!f->property("screenLocked").toBool());
    QVERIFY(!f->property("screenDoubleLock").toBool());
    // On the application's pages the PIN pad stays.
    f->onDeviceEnteringSleepMode();
    f->setProperty("configScreensVisible", false);
    f->releaseScreenDoubleLock();
    QVERIFY(f->property("screenLocked").toBool());
    QVERIFY(!f->property("screenDoubleLock").toBool());
    QCOMPARE(f->getLockStatus(), QString::number(int(IDLE_LOCK)));
}

void TestFacadeDevice::startValuesFromTheStores()
{
    // The settings a configured device has; the next start shows them.
    {
        TestAdapter *first = startFacade();
        Q_UNUSED(first)
        FacadeFixture::setSetting(ROLE_CODE, QStringLiteral("NURDOC"));
        FacadeFixture::setSetting(MACHINE_NO, QStringLiteral("M-17"));
        FacadeFixture::setSetting(PRINTER_ENABLED, QStringLiteral("0"));
        // "yes" is not a number, which the read after the restart shows as off.
        FacadeFixture::setSetting(SHOW_PRINT_ORDER_DIALOG, QStringLiteral("yes"));
        FacadeFixture::setSetting(BROADCAST_MESSAGE, QStringLiteral("Drill at noon"));
        FacadeFixture::setSetting(UUID_CODE, QStringLiteral("kept-uuid"));
        epaper_settings->store();
        // The statistics are written directly, apart from the settings store.
        epaper_stats->setValue(
            QStringLiteral("LAST_PRESCRIPTION_WRITTEN"), QStringLiteral("2026-01-02 03:04:05"));
    }
    // Once the fixture is stopped, startFacade builds a new facade, which reads the values above
    // from the stores.
    m_fixture->stop();
    TestAdapter *f = startFacade();
    // The role code NURDOC reads as a doctor.
    QVERIFY(f->property("userIsDoctor").toBool());
    QCOMPARE(f->property("machineNo").toString(), QStringLiteral("M-17"));
    QCOMPARE(f->property("printerEnabled").toInt(), 0);
    // A switch that is not a number reads as off.
    QCOMPARE(f->property("showPrintOrderDialog").toInt(), 0);
    QCOMPARE(f->property("broadcastMsg").toString(), QStringLiteral("Drill at noon"));
    QCOMPARE(f->property("lastPrescription").toString(), QStringLiteral("2026-01-02 03:04:05"));
    QCOMPARE(FacadeFixture::setting(UUID_CODE), QStringLiteral("kept-uuid"));
    // The version comes from the running application, not from the stored settings.
    QCOMPARE(FacadeFixture::statistic(APPLICATION_VERSION), QStringLiteral("1.0.198 MVP"));
    // Starting the facade makes the command and print queue folders.
    QVERIFY(QDir(m_fixture->dataDir() + QStringLiteral("commandQueue")).exists());
    QVERIFY(QDir(m_fixture->dataDir() + QStringLiteral("printQueue")).exists());
}

void TestFacadeDevice::startValuesAnnouncedInOrder()
{
    // Stored values that differ from every start value, so that each is announced.
    {
        startFacade();
        FacadeFixture::setSetting(ROLE_CODE, QStringLiteral("NURDOC"));
        FacadeFixture::setSetting(MACHINE_NO, QStringLiteral("M-17"));
        FacadeFixture::setSetting(DARFT_COUNT, QStringLiteral("2"));
        FacadeFixture::setSetting(PATIENTS_COUNT, QStringLiteral("120"));
        FacadeFixture::setSetting(PRINT_COUNT, QStringLiteral("5"));
        FacadeFixture::setSetting(BROADCAST_MESSAGE, QStringLiteral("Drill at noon"));
        FacadeFixture::setSetting(INFORMATION_TITLE, QStringLiteral("Visitors"));
        FacadeFixture::setSetting(INFORMATION_MESSAGE, QStringLiteral("From two to five"));
        FacadeFixture::setSetting(AUTO_UPDATE_STATUS, QStringLiteral("0"));
        FacadeFixture::setSetting(SHOW_PRINT_ORDER_DIALOG, QStringLiteral("1"));
        epaper_settings->store();
        epaper_stats->setValue(QStringLiteral("LAST_SYNC_DATE"), QStringLiteral("2026-01-02 03:00:00"));
        epaper_stats->setValue(
            QStringLiteral("LAST_PRESCRIPTION_WRITTEN"), QStringLiteral("2026-01-02 03:04:05"));
        epaper_stats->setValue(
            QStringLiteral("LAST_ADMISSION_WRITTEN"), QStringLiteral("2026-01-02 04:05:06"));
    }
    m_fixture->stop();
    QStringList order;
    // The notify signals expected in this order at start.
    for (const char *name : { "softwareVersionChanged", "newSoftwareVersionChanged", "userIsDoctorChanged",
             "machineNoChanged", "lastSyncDateChanged", "newAdmissionDraftChanged", "residentsCountChanged",
             "todayOrdersChanged", "lastPrescriptionChanged", "lastNewAdmissionChanged",
             "broadcastMsgChanged", "dashboardInfoTitleChanged", "dashboardInfoMsgChanged",
             "accessRolesChanged", "autoUpdateChanged", "showPrintOrderDialogChanged" })
        order << QString::fromLatin1(name);
    // The recorder watches all of TabletAdapter's signals before the facade is built, so it sees
    // those emitted during construction.
    SignalOrder recorded(TabletAdapter::staticMetaObject);
    startFacade();
    // A page bound to these sees them in this order; the access rights come after the values
    // they may hide, and the switches after the rights.
    QCOMPARE(recorded.names(order), order);
}

// Unlike the other two files, this one runs with a full GUI application object.
QTEST_MAIN(TestFacadeDevice)
#include "tst_facadedevice.moc"
