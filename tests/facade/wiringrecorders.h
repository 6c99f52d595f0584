/*
 * Defines recording QObjects for the facade, the order manager, the device back end, the command
 * runner, the downloader and the settings store, each exposing the signals and receivers of the
 * component it mirrors. Every receiver appends a prefixed name such as "F.lockScreen" or
 * "BE.interruptIdle" to one CallLog that all recorders share by reference. A test creates the
 * CallLog first, builds the recorders around it, wires them (wireFacade is a friend of the facade
 * recorder so it can reach private receivers), then emits signals and reads entries() to check
 * reach and order. The log must outlive every recorder, and back-end calls also note whether they
 * ran on that object's own worker thread.
 */
#pragma once

// Stand-ins with the signals and slots of the facade, the order manager, the device back end,
// the command runner, the downloader and the settings store, each slot writing its name to one
// shared log, so that a test can see which receivers a signal reaches, in which order and on
// which thread.

#include "cloudapiengine.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QThread>
#include <QUrl>

// Append-only record of receiver names, shared by every recorder; entries keep the order in which
// add() was called, across all threads.
class CallLog
{
public:
    // Takes the lock because back-end slots call this from a worker thread while the test thread
    // may be reading or clearing at the same moment.
    void add(const QString &entry)
    {
        QMutexLocker locker(&m_mutex);
        m_entries << entry;
    }
    // Returns a copy taken under the lock, so a test can inspect it while slots keep appending
    // without racing the live list.
    QStringList entries() const
    {
        QMutexLocker locker(&m_mutex);
        return m_entries;
    }
    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_entries.clear();
    }

private:
    // Mutable so the const entries() can still lock it.
    mutable QMutex m_mutex;
    QStringList m_entries;
};

// Mirrors the facade: declares its signals and receivers, and records each receiver call with the
// prefix "F.".
class RecordingFacade : public QObject
{
    Q_OBJECT
public:
    // Each lambda uses this as its context object and ignores the signal's arguments, so a relayed
    // signal logs only its name, e.g. emitting printPageSuccess(true, path) adds
    // "F.printPageSuccess".
    explicit RecordingFacade(CallLog &log)
        : m_log(log)
    {
        // The relays of other components' signals are seen as calls too.
        connect(this, &RecordingFacade::prescriptionRendered, this, [this] { note("prescriptionRendered"); });
        connect(this, &RecordingFacade::printPageSuccess, this, [this] { note("printPageSuccess"); });
        connect(this, &RecordingFacade::fileDownloaded, this, [this] { note("fileDownloaded"); });
        connect(this, &RecordingFacade::prescriptionOrderNotSaved, this,
            [this] { note("prescriptionOrderNotSaved"); });
        connect(
            this, &RecordingFacade::admissionOrderNotSaved, this, [this] { note("admissionOrderNotSaved"); });
    }

    // Checks both arguments: restart(Device, "is restarting...") logs "restart(Device)", while any
    // other target or any other text, even one differing only in case, logs "restart(?)", so a
    // test sees a wrong argument and not just a missing call.
    void restart(RestartTarget target, QString message)
    {
        note(target == Device && message == QLatin1String("is restarting...") ? "restart(Device)"
                                                                              : "restart(?)");
    }
    // A plain member function rather than a slot; the function-pointer form of connect can still
    // target it, and the event type is ignored.
    void watchPen(QEvent::Type) { note("watchPen"); }
    void resetAdmissionBook() { note("resetAdmissionBook"); }

signals:
    void forceApiQueueStart();
    void residentlistReady();
    void setLUCodeProxyModel();
    void notifyDeviceReconfigure(ReconfigureTarget target);
    void powerButtonPressed(qlonglong elapsed);
    void restartDevSig();
    void syncPrescriptionViewed(QString metaData, QString pageInfoCode, QJsonObject patientOrder);
    void unsyncPrescriptionViewed(QString pageInfoCodeLegacy, QString vdfFile);
    void blankPrescriptionViewed(QString metaData, QString paperTypeCode);
    void imageAreaClicked(QPoint mousePos, QEvent::Type eventType);
    // Every parameter has a default, so the signal can be emitted with any leading subset of its
    // arguments; the orders recorder's onSendPrescriptionOrder mirrors the same defaults.
    void sendPrescriptionOrder(bool printPrescriptionEnabled = false,
        QJsonArray paperTypeFieldsData = QJsonArray(), QJsonObject patientMetaData = QJsonObject(),
        QString pageAddress = QString(), QString pageInfoCodeLegacy = QString(),
        QString background = QString());
    void internetStateChanged(QString text);
    void onAdmissionBookNavigate(QString, QString, int, int, bool);
    void onAddLegacyPagesToAdmissionBook(QString, QString, QString, QString, QString, QJsonArray);
    void discardCurrectPrescriptionOrder();
    void discardPrescriptionOrder(QString VDFFile);
    void discardAdmissionOrder(bool admissionInSync);
    void sendAdmissionBook(QString draft, bool forceSend, bool printAdmissionEnabled);
    void keepCurrentInkPage(int currentPageIndex);
    void renderCurrentPrescriptionPage(QString pageInfoCodeLegacy, bool isRefresh);
    void epaper_tablet_event(QPoint point, QEvent::Type eventType);
    void resumeArchivedOrders();
    void totalRenderCurrentPrescriptionPage(QJsonArray, QJsonObject, QString, QString, QString);
    void prepareCurrentAdmissionBookForPrint();
    void printTestFile(QString ip, QString port);
    void startEnablingWifi(bool enable);
    void updatePendingOrdersCounter();
    void removePrinterPage(QString file_path, bool remove_all);
    void finishPendingTransactionsThenSleep(bool sleepAfterFinish);
    void printerEnabledUpdated(bool enabled);
    void prescriptionRendered(bool isRefresh);
    void printPageSuccess(bool success, QString filePath);
    void prescriptionOrderNotSaved(bool nothingToSend);
    void admissionOrderNotSaved(bool nothingToSend);
    // The two int flags and the two bools are passed through unchanged; the back end's
    // connectToSSID takes the same six parameters in the same order.
    void connectToSSID(
        QString ssid, QString pass, int hidden, int setDefault, bool ssidSaved, bool ssidEncrypted);
    void disconnectFromSSID(QString panned_ssid);
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void sendIPCMessage(QString message);
    void interruptIdle();
    void sleepAllThreads(int ms);
    void rebootDevice();
    void turnOffDevice();
    void forgetSSID(QString ssid);
    void deviceRestarting(QString message);
    void setTimeZoneName(QString time_zone_name);
    void pendingApiCallsFinished(bool finished);
    void hotReconnectToAvailableSSID();
    void fileDownloaded(QString filePath, QString fileUniqueKey);
    void getRemoteCommand();
    // The engine's.
    void cloudStateReported(CloudState state, bool forceOnline);
    void userValidated();
    void deviceConfigurationAccepted();
    void usersRefreshed();
    void centralUpdateSwitched(bool enabled);
    void centralPrintSwitched(bool enabled);
    void residentListPageStored(QString page);
    void residentRecordArrived(QJsonDocument record, Priority priority);
    void orderPageArrived(QJsonDocument page);
    void nextPrevPagesArrived(QJsonDocument pages, QString patientCode);
    void binderAdmissionsArrived();
    void binderPrescriptionsArrived();
    void binderViewerArrived();
    void luCodesArrived(QVector<LuCodeRow> rows);

public slots:
    // Each receiver records only its own name and ignores every argument, so only whether and when
    // it ran shows in the log.
    void onForceApiQueueStart() { note("onForceApiQueueStart"); }
    void prepareAuxilaryData() { note("prepareAuxilaryData"); }
    void storeLastPrescription(bool, QJsonArray, QJsonObject, QString, QString, QString)
    {
        note("storeLastPrescription");
    }
    void storeLastNewAdmission(QString, bool, bool) { note("storeLastNewAdmission"); }
    void preserve_event(QPoint, QEvent::Type) { note("preserve_event"); }
    void discardTransactionsRelates(QString) { note("discardTransactionsRelates"); }
    // Records the call and always returns true; a return value only reaches a caller that invokes
    // the slot directly, since emitting a signal discards it.
    bool updateDeviceHealth_api()
    {
        note("updateDeviceHealth_api");
        return true;
    }
    void onAdmissionPageRendered(int, QString, bool, bool) { note("onAdmissionPageRendered"); }
    void onPrescriptionOrderArchived(QString) { note("onPrescriptionOrderArchived"); }
    void onAdmissionOrderArchived(QString) { note("onAdmissionOrderArchived"); }
    void insertArchivedPrescriptionViewerOrder(QString) { note("insertArchivedPrescriptionViewerOrder"); }
    void removeArchivedPrescriptionOrder(QString, QString) { note("removeArchivedPrescriptionOrder"); }
    void changeInternetState(CloudState, bool) { note("changeInternetState"); }
    void onOrderResponseHasError(bool) { note("onOrderResponseHasError"); }
    void onAdmissionOrderResponseHasError(bool) { note("onAdmissionOrderResponseHasError"); }
    void lockScreen() { note("lockScreen"); }
    void changeBatteryHealth(int, QString) { note("changeBatteryHealth"); }
    void onNewVerDownloadStarted(bool) { note("onNewVerDownloadStarted"); }
    void onNewVersionInstalled(QString) { note("onNewVersionInstalled"); }
    void onSSIDUpdated(QJsonArray) { note("onSSIDUpdated"); }
    void onDeviceEnteringSleepMode() { note("onDeviceEnteringSleepMode"); }
    void userValidatedSuccessfully() { note("userValidatedSuccessfully"); }
    void deviceConfigured() { note("deviceConfigured"); }
    void updateUserProfilePage() { note("updateUserProfilePage"); }
    void changeCentralUpdateEnabled(bool) { note("changeCentralUpdateEnabled"); }
    void changeCentralPrintEnabled(bool) { note("changeCentralPrintEnabled"); }
    void parseResidentDetailJsonDocument(QJsonDocument, Priority) { note("parseResidentDetailJsonDocument"); }
    void parsePatientOrderDetailsJsonDocument(QJsonDocument) { note("parsePatientOrderDetailsJsonDocument"); }
    void parsePatientNextPrevJsonDocument(QJsonDocument, QString)
    {
        note("parsePatientNextPrevJsonDocument");
    }
    void prepareBinderAdmission() { note("prepareBinderAdmission"); }
    void prepareBinderPrescription() { note("prepareBinderPrescription"); }
    void prepareBinderViewer() { note("prepareBinderViewer"); }

public:
    // A resident-list page: its list first, then the pages after it. The page number must arrive
    // as text and as a number.
    void prepareResidentList(QString page, bool update)
    {
        // Only page "3" together with update true logs "prepareResidentList(3)"; "03", a different
        // page, or update false all log "prepareResidentList(?)".
        note(page == QLatin1String("3") && update ? "prepareResidentList(3)" : "prepareResidentList(?)");
    }
    // Mirrors the check above for the numeric form: only 3 gives "getResidentsPage(3)", anything
    // else "getResidentsPage(?)".
    void getResidentsPage(int page) { note(page == 3 ? "getResidentsPage(3)" : "getResidentsPage(?)"); }
    // The setters from here down are plain public member functions, not slots; they ignore their
    // values and record only the name.
    void setPendingPrintOrders(const QJsonArray &) { note("setPendingPrintOrders"); }
    void setPendingOrdersCount(const QString &) { note("setPendingOrdersCount"); }
    void setPendingPrescriptionCount(const int &) { note("setPendingPrescriptionCount"); }
    void setPendingAdmissionCount(const int &) { note("setPendingAdmissionCount"); }
    void setWifiEnabled(const bool &) { note("setWifiEnabled"); }
    void setToggleText(const QString &) { note("setToggleText"); }
    void setOperatingWiFi(const QJsonObject &) { note("setOperatingWiFi"); }
    void setCurrentDateTime(const QJsonObject &) { note("setCurrentDateTime"); }
    void setStorageInfo(const QJsonObject &) { note("setStorageInfo"); }
    void setUpdateProgress(const double &) { note("setUpdateProgress"); }

protected slots:
    // Protected, so code outside the class can reach it only through the friend wireFacade.
    void onSetLUCodeProxyModel() { note("onSetLUCodeProxyModel"); }

private slots:
    // Private receivers from here down are reachable only by the class itself or by the friend
    // wireFacade, which mirrors how the real facade hides them.
    void fillLuCodeModel(const QVector<LuCodeRow> &) { note("fillLuCodeModel"); }
    void onNotifyDeviceReconfigure(ReconfigureTarget) { note("onNotifyDeviceReconfigure"); }
    void onPowerButtonPressed(qlonglong) { note("onPowerButtonPressed"); }
    void updateLastInternetDown(QString) { note("updateLastInternetDown"); }
    // Takes the QNetworkReply pointer only to match the signature of
    // QNetworkAccessManager::finished; the reply is never touched, so its ownership stays with the
    // caller.
    void processFinished(QNetworkReply *) { note("processFinished"); }

private:
    // Every instantiation of wireFacade with this parameter shape is a friend, so the wiring under
    // test can connect to the private and protected receivers above.
    template<class F, class O, class B, class C, class D, class S>
    friend void wireFacade(F &, O &, B &, C &, D &, QNetworkAccessManager &, S &);

    // Prefixes "F." so facade calls can be told apart from another recorder's receiver of the same
    // name, e.g. "F.setOperatingWiFi" versus "TM.setOperatingWiFi".
    void note(const char *slot) { m_log.add(QStringLiteral("F.") + QLatin1String(slot)); }
    // A reference, not a copy: all recorders write into one log, which must outlive this object.
    CallLog &m_log;
};

// Mirrors the order manager; its receivers log with the prefix "TM.".
class RecordingOrders : public QObject
{
    Q_OBJECT
public:
    // printTestFile and removePrinterPage are signals of this recorder that arrive as relays; the
    // lambdas log them as "TM.printTestFile" and "TM.removePrinterPage".
    explicit RecordingOrders(CallLog &log)
        : m_log(log)
    {
        connect(this, &RecordingOrders::printTestFile, this, [this] { note("printTestFile"); });
        connect(this, &RecordingOrders::removePrinterPage, this, [this] { note("removePrinterPage"); });
    }

signals:
    void discardTransactionsRelates(QString vdfFile);
    void prescriptionRendered(bool isRefresh);
    void syncWithServer();
    void admissionRendered(
        const int &pageIndex, const QString &admissionPageName, const bool &isRefresh, const bool &notify);
    void prescriptionOrderArchived(QString vdfFile);
    void admissionOrderArchived(QString book_no);
    void removeArchivedPrescriptionOrder(QString patientCode, QString vdfFile);
    // forceState defaults to false, so an emission may leave it out.
    void changeInternetState(const CloudState &state, const bool &forceState = false);
    void orderResponseHasError(bool hasError);
    void admissionOrderResponseHasError(bool hasError);
    void prescriptionOrderNotSaved(bool nothingToSend);
    void admissionOrderNotSaved(bool nothingToSend);
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void printPageSuccess(bool success, QString filePath);
    void setPendingPrintOrders(const QJsonArray &orders);
    void setPendingOrdersCount(const QString &count);
    // Takes int by value, while the facade's matching setter takes const int &; both forms are
    // compatible with the function-pointer form of connect.
    void setPendingPrescriptionCount(int count);
    void setPendingAdmissionCount(int count);
    void pendingOrdersFinished(bool finished);
    void printTestFile(QString ip, QString port);
    void removePrinterPage(QString file_path, bool remove_all);

public slots:
    // Like the facade, every receiver here ignores its arguments and records only its name.
    void onSyncPrescriptionViewed(QString, QString, QJsonObject) { note("onSyncPrescriptionViewed"); }
    void onUnsyncPrescriptionViewed(QString, QString) { note("onUnsyncPrescriptionViewed"); }
    void onBlankPrescriptionViewed(QString, QString) { note("onBlankPrescriptionViewed"); }
    void imageAreaClicked(const QPoint &, const QEvent::Type &) { note("imageAreaClicked"); }
    // Keeps the same defaults as the facade's sendPrescriptionOrder signal, so a connection
    // between them stays valid whatever number of arguments the signal carries.
    void onSendPrescriptionOrder(bool = false, QJsonArray = QJsonArray(), QJsonObject = QJsonObject(),
        QString = QString(), QString = QString(), QString = QString())
    {
        note("onSendPrescriptionOrder");
    }
    void admissionBookNavigate(QString, QString, int, int, bool) { note("admissionBookNavigate"); }
    void addLegacyPagesToAdmissionBook(QString, QString, QString, QString, QString, QJsonArray)
    {
        note("addLegacyPagesToAdmissionBook");
    }
    void discardCurrectPrescriptionOrder() { note("discardCurrectPrescriptionOrder"); }
    void discardPrescriptionOrder(QString) { note("discardPrescriptionOrder"); }
    // Overloaded with the (QJsonArray, bool) form below; a connection must pick one explicitly,
    // e.g. with qOverload<bool>, and the two log different names so a test can see which one was
    // bound.
    void discardAdmissionOrder(bool) { note("discardAdmissionOrder"); }
    // Logs "discardAdmissionOrder(book)" to tell this overload apart from the bool-only one.
    void discardAdmissionOrder(QJsonArray, bool) { note("discardAdmissionOrder(book)"); }
    void sendAdmissionBook(QString, bool, bool) { note("sendAdmissionBook"); }
    void keepCurrentInkPage(const int &) { note("keepCurrentInkPage"); }
    void renderCurrentPrescriptionPage(const QString &, const bool &)
    {
        note("renderCurrentPrescriptionPage");
    }
    void epaper_tablet_event(const QPoint &, const QEvent::Type &) { note("epaper_tablet_event"); }
    void resumeArchivedOrders() { note("resumeArchivedOrders"); }
    void totalRenderCurrentPrescriptionPage(
        const QJsonArray &, const QJsonObject &, const QString &, const QString &, const QString &)
    {
        note("totalRenderCurrentPrescriptionPage");
    }
    void totalRenderCurrentAdmissionBook() { note("totalRenderCurrentAdmissionBook"); }
    void setLastInternetDown(QString) { note("setLastInternetDown"); }
    void enableWifi(bool) { note("enableWifi"); }
    void updatePendingOrdersCounter() { note("updatePendingOrdersCounter"); }
    void finishPendingTransactionsThenSleep(bool) { note("finishPendingTransactionsThenSleep"); }
    void onPrinterEnabled(bool) { note("onPrinterEnabled"); }
    // Takes QJsonObject by value, unlike the back end's signal of the same name, which passes a
    // const reference; both forms connect.
    void setOperatingWiFi(QJsonObject) { note("setOperatingWiFi"); }

private:
    void note(const char *slot) { m_log.add(QStringLiteral("TM.") + QLatin1String(slot)); }
    CallLog &m_log;
};

// Lives on a thread of its own, like the device back end; each call records whether it ran there.
class RecordingBackEnd : public QObject
{
    Q_OBJECT
public:
    explicit RecordingBackEnd(CallLog &log)
        : m_log(log)
    {
    }

signals:
    void enterIdleMode();
    void changeInternetState(const CloudState &state, const bool &forceState = false);
    void setOperatingWiFi(const QJsonObject &wifiInfo);
    void setAvailableSSIDs(const QJsonArray &ssids);
    void wifiEnabled(bool enabled);
    void toggleText(const QString &text);
    void changeBatteryHealth(int health, const QString &status);
    void setCurrentDateTime(const QJsonObject &clock);
    void storageInfoChanged(const QJsonObject &info);
    void newVerDownloadStarted(bool success);
    void newVerInstalled(const QString &version);
    void deviceEnteringSleepMode();
    void newVersionProgress(double percent);

public slots:
    // Each slot ignores its arguments; its name and the thread check in note are all that reach
    // the log.
    void switchActivityCheckInterval(bool, ActivitySwitcher) { note("switchActivityCheckInterval"); }
    void pendingOrdersFinished(bool) { note("pendingOrdersFinished"); }
    void connectToSSID(const QString &, const QString &, int, int, bool, bool) { note("connectToSSID"); }
    void disconnectFromSSID(const QString &) { note("disconnectFromSSID"); }
    void enableWifi(bool) { note("enableWifi"); }
    void sendIPCMessage(const QString &) { note("sendIPCMessage"); }
    void interruptIdle() { note("interruptIdle"); }
    // Records "holdThread" only; it does not block the thread it runs on.
    void holdThread(int) { note("holdThread"); }
    void rebootDevice() { note("rebootDevice"); }
    void turnOffDevice() { note("turnOffDevice"); }
    void forgetSSID(const QString &) { note("forgetSSID"); }
    void deviceRestarting(const QString &) { note("deviceRestarting"); }
    void setTimeZoneName(const QString &) { note("setTimeZoneName"); }
    void finishPendingTransactionsThenSleep(bool) { note("finishPendingTransactionsThenSleep"); }
    void pendingApiCallsFinished(bool) { note("pendingApiCallsFinished"); }
    void hotReconnectToAvailableSSID() { note("hotReconnectToAvailableSSID"); }

private:
    // Needs a QCoreApplication to exist, since qApp is dereferenced on every call.
    void note(const char *slot)
    {
        // True only when the slot runs on the thread this object lives on and that thread is not
        // the application thread. E.g. a recorder never moved off the main thread and called there
        // gives false, as does a direct connection that runs the slot on the emitter's thread.
        const bool own = QThread::currentThread() == thread() && thread() != qApp->thread();
        // A failed check appends "@wrong-thread", e.g. "BE.rebootDevice@wrong-thread", so a test
        // comparing against "BE.rebootDevice" fails when the connection type or thread affinity is
        // wrong.
        m_log.add(QStringLiteral("BE.") + QLatin1String(slot)
            + (own ? QString() : QStringLiteral("@wrong-thread")));
    }
    CallLog &m_log;
};

// Mirrors the command runner; its receivers log with the prefix "RC.".
class RecordingCommands : public QObject
{
    Q_OBJECT
public:
    explicit RecordingCommands(CallLog &log)
        : m_log(log)
    {
    }

signals:
    // Its parameters line up with the downloader's downloadFile below: URL, file name, source key
    // and overwrite flag.
    void downloadFile(QUrl url, QString fileName, QString sourceUniqueKey, bool overwrite);

public slots:
    void onFileDownloaded(QString, QString) { note("onFileDownloaded"); }
    void onFileDownloadedFailed(QString, QString, QString) { note("onFileDownloadedFailed"); }
    void getRemoteCommand() { note("getRemoteCommand"); }

private:
    void note(const char *slot) { m_log.add(QStringLiteral("RC.") + QLatin1String(slot)); }
    CallLog &m_log;
};

// Mirrors the downloader: downloadFile only records "DL.downloadFile" and fetches nothing. Nothing
// in the class emits failed or downloaded; only code holding the object can emit them.
class RecordingDownloader : public QObject
{
    Q_OBJECT
public:
    explicit RecordingDownloader(CallLog &log)
        : m_log(log)
    {
    }
    // A plain member function rather than a slot; every argument is ignored, so any URL, name, key
    // or overwrite value gives the same entry.
    void downloadFile(const QUrl &, const QString &, const QString &, bool)
    {
        m_log.add(QStringLiteral("DL.downloadFile"));
    }

signals:
    // Carries three strings, matching the command runner's onFileDownloadedFailed(QString,
    // QString, QString).
    void failed(QString file_name, QString file_path, QString error_string);
    void downloaded(QString file_name, QString file_path);

private:
    CallLog &m_log;
};

// Mirrors the settings store, whose only receiver here records "S.deviceRestarting" and ignores
// the message text.
class RecordingSettings : public QObject
{
    Q_OBJECT
public:
    explicit RecordingSettings(CallLog &log)
        : m_log(log)
    {
    }

public slots:
    void deviceRestarting(QString) { m_log.add(QStringLiteral("S.deviceRestarting")); }

private:
    CallLog &m_log;
};
