// The facade's connection table: every one of the hundred and six connections, emitted from its sender,
// reaches its receiver (the back end's slots queued on its own thread), in the table's order
// where a signal has several receivers, with the table's connection type.
#include "wiring.h"
#include "wiringrecorders.h"

#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <functional>

namespace {

// One set of recording senders and receivers per test row, so calls from one row never leak into
// another. gui collects calls on the GUI thread; backEndLog collects those the back end makes on
// its own thread.
struct Peers
{
    CallLog gui;
    CallLog backEndLog;
    RecordingFacade facade { gui };
    RecordingOrders orders { gui };
    RecordingBackEnd backEnd { backEndLog };
    RecordingCommands commands { gui };
    RecordingDownloader downloader { gui };
    RecordingSettings settings { gui };
    // A QNetworkAccessManager is here so that a row can emit its finished signal into the wiring.
    QNetworkAccessManager network;
    QThread backEndThread;

    Peers()
    {
        // The back end is moved before its thread starts, so its queued slots run there from the
        // first event.
        backEnd.moveToThread(&backEndThread);
        backEndThread.start();
    }
    ~Peers()
    {
        // The thread is stopped and joined here because it is a member destroyed right after this
        // body, and a QThread destroyed while still running aborts the program.
        backEndThread.quit();
        backEndThread.wait();
    }
    // connections calls this once per Peers; connectionTypes calls it twice to duplicate the
    // wiring.
    void wire() { wireFacade(facade, orders, backEnd, commands, downloader, network, settings); }
    // Returns once the back end's thread has handled everything posted to it so far, and the GUI
    // thread everything that posted back.
    void drain()
    {
        QSemaphore done;
        // The lambda is queued to the back end object, so it runs on that thread after everything
        // posted there before it. acquire blocks the GUI thread without running its event loop;
        // calls posted back wait until processEvents.
        QMetaObject::invokeMethod(
            &backEnd, [&done] { done.release(); }, Qt::QueuedConnection);
        done.acquire();
        QCoreApplication::processEvents();
    }
    // A back-end signal is emitted where the back end emits it: on its own thread.
    void fromBackEnd(std::function<void(RecordingBackEnd &)> emitter)
    {
        // Queued, the emit happens on the back end's thread, as in the running program, so its
        // connections to GUI receivers have to cross threads. The emitter is captured by value
        // because this call returns before the lambda runs.
        QMetaObject::invokeMethod(
            &backEnd, [this, emitter] { emitter(backEnd); }, Qt::QueuedConnection);
    }
};

using Emitter = std::function<void(Peers &)>;

} // namespace

// Registered so that a QTest data column can hold an Emitter.
Q_DECLARE_METATYPE(Emitter)

#define FACADE(call) Emitter([](Peers &p) { emit p.facade.call; })
#define ORDERS(call) Emitter([](Peers &p) { emit p.orders.call; })
#define BACKEND(call) Emitter([](Peers &p) { p.fromBackEnd([](RecordingBackEnd &b) { emit b.call; }); })

class TestWiring : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any data function, so the types used as signal arguments are registered
    // first.
    void initTestCase();
    void connections_data();
    void connections();
    // The same table feeds both tests, so every row is also checked against duplicated wiring.
    void connectionTypes_data() { connections_data(); }
    void connectionTypes();
};

void TestWiring::initTestCase()
{
    // Queued connections to the back end's thread carry arguments of these custom types, which the
    // meta-type system must know.
    registerVocabularyMetaTypes();
}

void TestWiring::connections_data()
{
    // type is "unique", "auto" or "functor"; only "unique" changes the outcome, in
    // connectionTypes: one call after two wirings instead of two.
    QTest::addColumn<QString>("type");
    QTest::addColumn<Emitter>("emitter");
    QTest::addColumn<QString>("receiver");
    // Every receiver of the sender's signal, in the order they run.
    QTest::addColumn<QStringList>("gui");
    QTest::addColumn<QStringList>("backEnd");
    const QString u = QStringLiteral("unique");
    const QString a = QStringLiteral("auto");
    const QString f = QStringLiteral("functor");
    const QStringList none;
    // Rows are named by number and receiver, for example "12 TM.onSendPrescriptionOrder", so rows
    // that reach one receiver from different senders stay distinct.
    auto row = [](int n, const QString &type, const Emitter &emitter, const char *receiver,
                   const QStringList &gui, const QStringList &backEnd) {
        QTest::addRow("%d %s", n, receiver)
            << type << emitter << QString::fromLatin1(receiver) << gui << backEnd;
    };
    // Turns a brace list of C strings into the QStringList used by the expected-call columns.
    auto l = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *name : names)
            list << QString::fromLatin1(name);
        return list;
    };
    const QPoint pt(3, 4);
    Q_UNUSED(pt)

    row(1, u, FACADE(forceApiQueueStart()), "F.onForceApiQueueStart", l({ "F.onForceApiQueueStart" }), none);
    row(2, u, FACADE(residentlistReady()), "F.prepareAuxilaryData", l({ "F.prepareAuxilaryData" }), none);
    row(3, u, FACADE(setLUCodeProxyModel()), "F.onSetLUCodeProxyModel", l({ "F.onSetLUCodeProxyModel" }),
        none);
    row(4, u, FACADE(notifyDeviceReconfigure(FactoryReset)), "F.onNotifyDeviceReconfigure",
        l({ "F.onNotifyDeviceReconfigure" }), none);
    row(5, u, FACADE(powerButtonPressed(1500)), "F.onPowerButtonPressed", l({ "F.onPowerButtonPressed" }),
        none);
    row(6, f, FACADE(restartDevSig()), "F.restart(Device)", l({ "F.restart(Device)" }), none);
    row(7, a, FACADE(syncPrescriptionViewed(QString(), QString(), QJsonObject())),
        "TM.onSyncPrescriptionViewed", l({ "TM.onSyncPrescriptionViewed" }), none);
    row(8, a, FACADE(unsyncPrescriptionViewed(QString(), QString())), "TM.onUnsyncPrescriptionViewed",
        l({ "TM.onUnsyncPrescriptionViewed" }), none);
    row(9, a, FACADE(blankPrescriptionViewed(QString(), QString())), "TM.onBlankPrescriptionViewed",
        l({ "TM.onBlankPrescriptionViewed" }), none);
    // One imageAreaClicked runs TM.imageAreaClicked and then F.watchPen; the two rows below share
    // this list and each names one receiver whose type is checked.
    const QStringList pen = l({ "TM.imageAreaClicked", "F.watchPen" });
    row(10, a, FACADE(imageAreaClicked(QPoint(), QEvent::TabletMove)), "TM.imageAreaClicked", pen, none);
    row(11, f, FACADE(imageAreaClicked(QPoint(), QEvent::TabletMove)), "F.watchPen", pen, none);
    const QStringList send = l({ "TM.onSendPrescriptionOrder", "F.storeLastPrescription" });
    // This row and the next emit the same signal with different arguments and expect the same two
    // calls, in the same order.
    row(12, a,
        FACADE(sendPrescriptionOrder(true, QJsonArray(), QJsonObject(), QString(), QString(), QString())),
        "TM.onSendPrescriptionOrder", send, none);
    row(13, a, FACADE(sendPrescriptionOrder()), "F.storeLastPrescription", send, none);
    const QStringList internet = l({ "F.updateLastInternetDown", "TM.setLastInternetDown" });
    row(14, a, FACADE(internetStateChanged(QString())), "F.updateLastInternetDown", internet, none);
    row(15, a, FACADE(onAdmissionBookNavigate(QString(), QString(), 0, 1, false)), "TM.admissionBookNavigate",
        l({ "TM.admissionBookNavigate" }), none);
    row(16, a,
        FACADE(onAddLegacyPagesToAdmissionBook(
            QString(), QString(), QString(), QString(), QString(), QJsonArray())),
        "TM.addLegacyPagesToAdmissionBook", l({ "TM.addLegacyPagesToAdmissionBook" }), none);
    row(17, a, FACADE(discardCurrectPrescriptionOrder()), "TM.discardCurrectPrescriptionOrder",
        l({ "TM.discardCurrectPrescriptionOrder" }), none);
    row(18, a, FACADE(discardPrescriptionOrder(QString())), "TM.discardPrescriptionOrder",
        l({ "TM.discardPrescriptionOrder" }), none);
    const QStringList discardBook = l({ "TM.discardAdmissionOrder", "F.resetAdmissionBook" });
    // Whether the flag is true or false, both receivers run.
    row(19, a, FACADE(discardAdmissionOrder(true)), "TM.discardAdmissionOrder", discardBook, none);
    row(20, f, FACADE(discardAdmissionOrder(false)), "F.resetAdmissionBook", discardBook, none);
    const QStringList sendBook = l({ "TM.sendAdmissionBook", "F.storeLastNewAdmission" });
    row(21, u, FACADE(sendAdmissionBook(QString(), false, false)), "TM.sendAdmissionBook", sendBook, none);
    row(22, u, FACADE(sendAdmissionBook(QString(), false, false)), "F.storeLastNewAdmission", sendBook, none);
    row(23, u, FACADE(keepCurrentInkPage(0)), "TM.keepCurrentInkPage", l({ "TM.keepCurrentInkPage" }), none);
    row(24, u, FACADE(renderCurrentPrescriptionPage(QString(), false)), "TM.renderCurrentPrescriptionPage",
        l({ "TM.renderCurrentPrescriptionPage" }), none);
    const QStringList tablet = l({ "TM.epaper_tablet_event", "F.preserve_event" });
    row(25, u, FACADE(epaper_tablet_event(QPoint(), QEvent::TabletPress)), "TM.epaper_tablet_event", tablet,
        none);
    row(26, u, FACADE(epaper_tablet_event(QPoint(), QEvent::TabletRelease)), "F.preserve_event", tablet,
        none);
    row(27, u, FACADE(resumeArchivedOrders()), "TM.resumeArchivedOrders", l({ "TM.resumeArchivedOrders" }),
        none);
    row(28, u,
        FACADE(
            totalRenderCurrentPrescriptionPage(QJsonArray(), QJsonObject(), QString(), QString(), QString())),
        "TM.totalRenderCurrentPrescriptionPage", l({ "TM.totalRenderCurrentPrescriptionPage" }), none);
    row(29, u, FACADE(prepareCurrentAdmissionBookForPrint()), "TM.totalRenderCurrentAdmissionBook",
        l({ "TM.totalRenderCurrentAdmissionBook" }), none);
    row(30, u, FACADE(printTestFile(QString(), QString())), "TM.printTestFile", l({ "TM.printTestFile" }),
        none);
    row(31, u, FACADE(internetStateChanged(QString())), "TM.setLastInternetDown", internet, none);
    // The signal reaches a GUI receiver and a back-end slot, so both logs must match.
    row(32, u, FACADE(startEnablingWifi(true)), "TM.enableWifi", l({ "TM.enableWifi" }),
        l({ "BE.enableWifi" }));
    row(33, u, FACADE(updatePendingOrdersCounter()), "TM.updatePendingOrdersCounter",
        l({ "TM.updatePendingOrdersCounter" }), none);
    row(34, u, FACADE(removePrinterPage(QString(), true)), "TM.removePrinterPage",
        l({ "TM.removePrinterPage" }), none);
    row(35, u, FACADE(finishPendingTransactionsThenSleep(true)), "TM.finishPendingTransactionsThenSleep",
        l({ "TM.finishPendingTransactionsThenSleep" }), l({ "BE.finishPendingTransactionsThenSleep" }));
    row(36, u, FACADE(printerEnabledUpdated(true)), "TM.onPrinterEnabled", l({ "TM.onPrinterEnabled" }),
        none);

    // Signals from the orders sender.
    row(37, a, ORDERS(discardTransactionsRelates(QString())), "F.discardTransactionsRelates",
        l({ "F.discardTransactionsRelates" }), none);
    row(38, a, ORDERS(prescriptionRendered(false)), "F.prescriptionRendered", l({ "F.prescriptionRendered" }),
        none);
    row(39, u, ORDERS(syncWithServer()), "F.updateDeviceHealth_api", l({ "F.updateDeviceHealth_api" }), none);
    row(40, u, ORDERS(admissionRendered(0, QString(), false, true)), "F.onAdmissionPageRendered",
        l({ "F.onAdmissionPageRendered" }), none);
    const QStringList archived
        = l({ "F.onPrescriptionOrderArchived", "F.insertArchivedPrescriptionViewerOrder" });
    row(41, u, ORDERS(prescriptionOrderArchived(QString())), "F.onPrescriptionOrderArchived", archived, none);
    row(42, u, ORDERS(admissionOrderArchived(QString())), "F.onAdmissionOrderArchived",
        l({ "F.onAdmissionOrderArchived" }), none);
    row(43, u, ORDERS(prescriptionOrderArchived(QString())), "F.insertArchivedPrescriptionViewerOrder",
        archived, none);
    row(44, u, ORDERS(removeArchivedPrescriptionOrder(QString(), QString())),
        "F.removeArchivedPrescriptionOrder", l({ "F.removeArchivedPrescriptionOrder" }), none);
    row(45, u, ORDERS(changeInternetState(SYNC_UPLOAD, false)), "F.changeInternetState",
        l({ "F.changeInternetState" }), none);
    row(46, u, ORDERS(orderResponseHasError(true)), "F.onOrderResponseHasError",
        l({ "F.onOrderResponseHasError" }), none);
    row(47, u, ORDERS(admissionOrderResponseHasError(true)), "F.onAdmissionOrderResponseHasError",
        l({ "F.onAdmissionOrderResponseHasError" }), none);
    // The only receiver is the back end's, so the GUI log must stay empty.
    row(48, u, ORDERS(switchActivityCheckInterval(true, Transaction)), "BE.switchActivityCheckInterval", none,
        l({ "BE.switchActivityCheckInterval" }));
    row(49, u, ORDERS(printPageSuccess(true, QString())), "F.printPageSuccess", l({ "F.printPageSuccess" }),
        none);
    row(50, u, ORDERS(setPendingPrintOrders(QJsonArray())), "F.setPendingPrintOrders",
        l({ "F.setPendingPrintOrders" }), none);
    row(51, u, ORDERS(setPendingOrdersCount(QString())), "F.setPendingOrdersCount",
        l({ "F.setPendingOrdersCount" }), none);
    row(52, u, ORDERS(setPendingPrescriptionCount(1)), "F.setPendingPrescriptionCount",
        l({ "F.setPendingPrescriptionCount" }), none);
    row(53, u, ORDERS(setPendingAdmissionCount(1)), "F.setPendingAdmissionCount",
        l({ "F.setPendingAdmissionCount" }), none);
    row(54, u, ORDERS(pendingOrdersFinished(true)), "BE.pendingOrdersFinished", none,
        l({ "BE.pendingOrdersFinished" }));

    // Back-end signals, emitted on the back end's thread. Their receivers log into gui, so the
    // calls are delivered through the GUI event loop, which QTRY_COMPARE runs while it retries.
    const QStringList wifi = l({ "TM.setOperatingWiFi", "F.setOperatingWiFi" });
    row(55, u, BACKEND(setOperatingWiFi(QJsonObject())), "TM.setOperatingWiFi", wifi, none);
    row(56, u, BACKEND(enterIdleMode()), "F.lockScreen", l({ "F.lockScreen" }), none);
    row(57, u, BACKEND(changeInternetState(OFFLINE, true)), "F.changeInternetState",
        l({ "F.changeInternetState" }), none);
    row(58, u, BACKEND(changeBatteryHealth(50, QString())), "F.changeBatteryHealth",
        l({ "F.changeBatteryHealth" }), none);
    row(59, u, BACKEND(wifiEnabled(true)), "F.setWifiEnabled", l({ "F.setWifiEnabled" }), none);
    row(60, u, BACKEND(toggleText(QString())), "F.setToggleText", l({ "F.setToggleText" }), none);
    row(61, u, BACKEND(setOperatingWiFi(QJsonObject())), "F.setOperatingWiFi", wifi, none);
    row(62, u, BACKEND(setCurrentDateTime(QJsonObject())), "F.setCurrentDateTime",
        l({ "F.setCurrentDateTime" }), none);
    row(63, u, BACKEND(storageInfoChanged(QJsonObject())), "F.setStorageInfo", l({ "F.setStorageInfo" }),
        none);
    row(64, u, BACKEND(newVerDownloadStarted(true)), "F.onNewVerDownloadStarted",
        l({ "F.onNewVerDownloadStarted" }), none);
    row(65, u, BACKEND(newVerInstalled(QString())), "F.onNewVersionInstalled",
        l({ "F.onNewVersionInstalled" }), none);
    row(66, u, BACKEND(setAvailableSSIDs(QJsonArray())), "F.onSSIDUpdated", l({ "F.onSSIDUpdated" }), none);
    row(67, u, BACKEND(deviceEnteringSleepMode()), "F.onDeviceEnteringSleepMode",
        l({ "F.onDeviceEnteringSleepMode" }), none);
    row(68, u, BACKEND(newVersionProgress(0.5)), "F.setUpdateProgress", l({ "F.setUpdateProgress" }), none);

    // Facade signals whose receivers are back-end slots, queued to its thread.
    row(69, u, FACADE(connectToSSID(QString(), QString(), 0, 0, false, false)), "BE.connectToSSID", none,
        l({ "BE.connectToSSID" }));
    row(70, u, FACADE(disconnectFromSSID(QString())), "BE.disconnectFromSSID", none,
        l({ "BE.disconnectFromSSID" }));
    row(71, u, FACADE(startEnablingWifi(false)), "BE.enableWifi", l({ "TM.enableWifi" }),
        l({ "BE.enableWifi" }));
    row(72, u, FACADE(switchActivityCheckInterval(true, Adapter)), "BE.switchActivityCheckInterval", none,
        l({ "BE.switchActivityCheckInterval" }));
    row(73, u, FACADE(sendIPCMessage(QString())), "BE.sendIPCMessage", none, l({ "BE.sendIPCMessage" }));
    row(74, u, FACADE(interruptIdle()), "BE.interruptIdle", none, l({ "BE.interruptIdle" }));
    row(75, u, FACADE(sleepAllThreads(1)), "BE.holdThread", none, l({ "BE.holdThread" }));
    row(76, u, FACADE(rebootDevice()), "BE.rebootDevice", none, l({ "BE.rebootDevice" }));
    row(77, u, FACADE(turnOffDevice()), "BE.turnOffDevice", none, l({ "BE.turnOffDevice" }));
    row(78, u, FACADE(forgetSSID(QString())), "BE.forgetSSID", none, l({ "BE.forgetSSID" }));
    // deviceRestarting reaches the settings receiver on the GUI thread and the back end on its
    // own.
    row(79, u, FACADE(deviceRestarting(QString())), "S.deviceRestarting", l({ "S.deviceRestarting" }),
        l({ "BE.deviceRestarting" }));
    row(80, u, FACADE(deviceRestarting(QString())), "BE.deviceRestarting", l({ "S.deviceRestarting" }),
        l({ "BE.deviceRestarting" }));
    row(81, u, FACADE(setTimeZoneName(QString())), "BE.setTimeZoneName", none, l({ "BE.setTimeZoneName" }));
    row(82, u, FACADE(finishPendingTransactionsThenSleep(false)), "BE.finishPendingTransactionsThenSleep",
        l({ "TM.finishPendingTransactionsThenSleep" }), l({ "BE.finishPendingTransactionsThenSleep" }));
    row(83, u, FACADE(pendingApiCallsFinished(true)), "BE.pendingApiCallsFinished", none,
        l({ "BE.pendingApiCallsFinished" }));
    row(84, u, FACADE(hotReconnectToAvailableSSID()), "BE.hotReconnectToAvailableSSID", none,
        l({ "BE.hotReconnectToAvailableSSID" }));

    // The network manager's finished is emitted with a null reply; the row checks only that the
    // connection reaches F.processFinished.
    row(85, u, Emitter([](Peers &p) { emit p.network.finished(nullptr); }), "F.processFinished",
        l({ "F.processFinished" }), none);
    // One downloaded signal runs the facade's handler first and then the remote-command receiver.
    const QStringList downloaded = l({ "F.fileDownloaded", "RC.onFileDownloaded" });
    row(86, u, Emitter([](Peers &p) { emit p.downloader.downloaded(QString(), QString()); }),
        "F.fileDownloaded", downloaded, none);
    row(87, u, Emitter([](Peers &p) { emit p.downloader.downloaded(QString(), QString()); }),
        "RC.onFileDownloaded", downloaded, none);
    row(88, u, Emitter([](Peers &p) { emit p.downloader.failed(QString(), QString(), QString()); }),
        "RC.onFileDownloadedFailed", l({ "RC.onFileDownloadedFailed" }), none);
    row(89, u, Emitter([](Peers &p) { emit p.commands.downloadFile(QUrl(), QString(), QString(), true); }),
        "DL.downloadFile", l({ "DL.downloadFile" }), none);
    row(90, u, FACADE(getRemoteCommand()), "RC.getRemoteCommand", l({ "RC.getRemoteCommand" }), none);
    row(91, u, ORDERS(prescriptionOrderNotSaved(false)), "F.prescriptionOrderNotSaved",
        l({ "F.prescriptionOrderNotSaved" }), none);
    row(92, u, ORDERS(admissionOrderNotSaved(true)), "F.admissionOrderNotSaved",
        l({ "F.admissionOrderNotSaved" }), none);

    // The engine's signals, each to its one handler.
    const struct
    {
        // Each engine row carries the type, the emitter and the receiver; the expected GUI list is
        // built from the receiver below.
        const char *type;
        Emitter emitter;
        const char *receiver;
    } engine[] = {
        { "unique", FACADE(cloudStateReported(ONLINE, true)), "F.changeInternetState" },
        { "unique", FACADE(userValidated()), "F.userValidatedSuccessfully" },
        { "unique", FACADE(deviceConfigurationAccepted()), "F.deviceConfigured" },
        { "unique", FACADE(usersRefreshed()), "F.updateUserProfilePage" },
        { "unique", FACADE(centralUpdateSwitched(true)), "F.changeCentralUpdateEnabled" },
        { "unique", FACADE(centralPrintSwitched(false)), "F.changeCentralPrintEnabled" },
        { "functor", FACADE(residentListPageStored(QStringLiteral("3"))), "F.prepareResidentList(3)" },
        { "unique", FACADE(residentRecordArrived(QJsonDocument(), High)),
            "F.parseResidentDetailJsonDocument" },
        { "unique", FACADE(orderPageArrived(QJsonDocument())), "F.parsePatientOrderDetailsJsonDocument" },
        { "unique", FACADE(nextPrevPagesArrived(QJsonDocument(), QString())),
            "F.parsePatientNextPrevJsonDocument" },
        { "unique", FACADE(binderAdmissionsArrived()), "F.prepareBinderAdmission" },
        { "unique", FACADE(binderPrescriptionsArrived()), "F.prepareBinderPrescription" },
        { "unique", FACADE(binderViewerArrived()), "F.prepareBinderViewer" },
        { "unique", FACADE(luCodesArrived(QVector<LuCodeRow>())), "F.fillLuCodeModel" },
    };
    // Numbering carries on from the rows above so that row names stay unique.
    int n = 93;
    for (const auto &e : engine) {
        const QString receiver = QString::fromLatin1(e.receiver);
        // The resident-list page runs both of its handlers, in this order.
        const QStringList gui = receiver == QLatin1String("F.prepareResidentList(3)")
            ? l({ "F.prepareResidentList(3)", "F.getResidentsPage(3)" })
            : QStringList { receiver };
        row(n++, QString::fromLatin1(e.type), e.emitter, e.receiver, gui, none);
    }
}

void TestWiring::connections()
{
    QFETCH(Emitter, emitter);
    QFETCH(QString, receiver);
    QFETCH(QStringList, gui);
    QFETCH(QStringList, backEnd);
    // A row whose receiver is in neither expected list would test nothing about that receiver, so
    // the table itself fails.
    QVERIFY(gui.contains(receiver) || backEnd.contains(receiver));
    // Fresh peers per row, so the logs start empty.
    Peers peers;
    peers.wire();
    emitter(peers);
    // Receivers on the GUI thread run before the emit returns; the back end's run on its thread.
    QTRY_COMPARE(peers.gui.entries(), gui);
    QTRY_COMPARE(peers.backEndLog.entries(), backEnd);
}

// Made twice, a unique connection still runs once; the others run twice.
void TestWiring::connectionTypes()
{
    QFETCH(QString, type);
    QFETCH(Emitter, emitter);
    QFETCH(QString, receiver);
    Peers peers;
    peers.wire();
    // The second wiring duplicates every connection except the unique ones.
    peers.wire();
    emitter(peers);
    const int expected = type == QLatin1String("unique") ? 1 : 2;
    // Receivers named with "BE." log into the back end's log; all others log into the GUI one.
    CallLog &log = receiver.startsWith(QLatin1String("BE.")) ? peers.backEndLog : peers.gui;
    QTRY_COMPARE(log.entries().count(receiver), expected);
    // Nothing more arrives late.
    peers.drain();
    peers.drain();
    // The count must still equal the expected one once nothing more is queued.
    QCOMPARE(log.entries().count(receiver), expected);
}

QTEST_GUILESS_MAIN(TestWiring)
#include "tst_wiring.moc"
