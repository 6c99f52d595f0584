/*
 * Connects the facade's signals to its own slots and to those of its peers, and the peers' signals
 * back to the facade, so every request and report travels as a Qt signal rather than a direct
 * call. The facade is both the main sender and the main receiver: user actions leave it for the
 * order manager, the back end and the command runner, and their results come back to it. Many
 * signals fan out to several receivers, so the table also fixes which receiver hears an event
 * first. wireFacade keeps no state of its own; each connection lives in Qt until its sender or
 * receiver is destroyed.
 */
#pragma once

#include "vocabulary.h"

#include <QEvent>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPoint>

// The connections that tie the facade to the order manager, the device back end, the command
// runner, the file downloader, the network manager, the settings store and the engine it holds:
// a hundred and six of them, made
// once per facade, grouped by peer and in this order (where one signal has several receivers on
// the GUI thread they run in the order made here). "unique" connections are made only once for
// the same sender, signal, receiver and slot; the three handlers without a context object run
// in the thread that emits.
//
// A template, so that the connection table test can run it over recording stand-ins with the
// same signals and slots; wiring.cpp instantiates it for the application's own classes.
template<class Facade, class Orders, class BackEnd, class Commands, class Downloader, class Settings>
void wireFacade(Facade &facade, Orders &orders, BackEnd &backEnd, Commands &commands, Downloader &downloader,
    QNetworkAccessManager &network, Settings &settings)
{
    using F = Facade;
    using TM = Orders;
    using BE = BackEnd;
    // connect takes sender and receiver as pointers, so the references are turned into pointers
    // once here; the lambdas below capture f as this raw pointer.
    Facade *f = &facade;
    Orders *tm = &orders;
    BackEnd *be = &backEnd;
    // Qt::UniqueConnection carries no delivery bits of its own, so these connections also dispatch
    // automatically: direct when the receiver lives in the emitting thread, queued otherwise.
    const Qt::ConnectionType unique = Qt::UniqueConnection;
    // Automatic connections are not checked for duplicates, so a second call of wireFacade would
    // make each of these slots run twice per emit.
    const Qt::ConnectionType automatic = Qt::AutoConnection;

    // The facade with itself.
    QObject::connect(f, &F::forceApiQueueStart, f, &F::onForceApiQueueStart, unique); // 1
    QObject::connect(f, &F::residentlistReady, f, &F::prepareAuxilaryData, unique); // 2
    QObject::connect(f, &F::setLUCodeProxyModel, f, &F::onSetLUCodeProxyModel, unique); // 3
    QObject::connect(f, &F::notifyDeviceReconfigure, f, &F::onNotifyDeviceReconfigure, unique); // 4
    QObject::connect(f, &F::powerButtonPressed, f, &F::onPowerButtonPressed, unique); // 5
    // A functor connection cannot be made unique, so this one has the default type; it ends when
    // f, its sender, is destroyed.
    QObject::connect(
        f, &F::restartDevSig, [f] { f->restart(Device, QStringLiteral("is restarting...")); }); // 6

    // The facade to the order manager.
    QObject::connect(f, &F::syncPrescriptionViewed, tm, &TM::onSyncPrescriptionViewed, automatic); // 7
    QObject::connect(f, &F::unsyncPrescriptionViewed, tm, &TM::onUnsyncPrescriptionViewed, automatic); // 8
    QObject::connect(f, &F::blankPrescriptionViewed, tm, &TM::onBlankPrescriptionViewed, automatic); // 9
    QObject::connect(f, &F::imageAreaClicked, tm, &TM::imageAreaClicked, automatic); // 10
    // The lambda drops the point and hands only the event type to watchPen; it runs at emit time,
    // so if the order manager lives on another thread, its queued imageAreaClicked call comes
    // after watchPen.
    QObject::connect(f, &F::imageAreaClicked, [f](QPoint, QEvent::Type type) { f->watchPen(type); }); // 11
    QObject::connect(f, &F::sendPrescriptionOrder, tm, &TM::onSendPrescriptionOrder, automatic); // 12
    // The same order reaches the order manager and then storeLastPrescription; when a receiver
    // sits on another thread its call is queued, and the order here is only the order of posting.
    QObject::connect(f, &F::sendPrescriptionOrder, f, &F::storeLastPrescription, automatic); // 13
    // internetStateChanged reaches the facade here through an automatic connection and the order
    // manager further down through a unique one, so only the second is kept single if this table
    // runs twice.
    QObject::connect(f, &F::internetStateChanged, f, &F::updateLastInternetDown, automatic); // 14
    QObject::connect(f, &F::onAdmissionBookNavigate, tm, &TM::admissionBookNavigate, automatic); // 15
    QObject::connect(
        f, &F::onAddLegacyPagesToAdmissionBook, tm, &TM::addLegacyPagesToAdmissionBook, automatic); // 16
    QObject::connect(
        f, &F::discardCurrectPrescriptionOrder, tm, &TM::discardCurrectPrescriptionOrder, automatic); // 17
    QObject::connect(f, &F::discardPrescriptionOrder, tm, &TM::discardPrescriptionOrder, automatic); // 18
    // qOverload<bool> chooses the one-bool version of the overloaded discardAdmissionOrder, which
    // a plain member pointer could not name unambiguously.
    QObject::connect(
        f, &F::discardAdmissionOrder, tm, qOverload<bool>(&TM::discardAdmissionOrder), automatic); // 19
    // The flag is ignored; the facade resets its admission book whatever the order manager does
    // with the same signal.
    QObject::connect(f, &F::discardAdmissionOrder, [f](bool) { f->resetAdmissionBook(); }); // 20
    QObject::connect(f, &F::sendAdmissionBook, tm, &TM::sendAdmissionBook, unique); // 21
    QObject::connect(f, &F::sendAdmissionBook, f, &F::storeLastNewAdmission, unique); // 22
    QObject::connect(f, &F::keepCurrentInkPage, tm, &TM::keepCurrentInkPage, unique); // 23
    QObject::connect(
        f, &F::renderCurrentPrescriptionPage, tm, &TM::renderCurrentPrescriptionPage, unique); // 24
    QObject::connect(f, &F::epaper_tablet_event, tm, &TM::epaper_tablet_event, unique); // 25
    // Each tablet event goes to the order manager and is also handed back to the facade's
    // preserve_event.
    QObject::connect(f, &F::epaper_tablet_event, f, &F::preserve_event, unique); // 26
    QObject::connect(f, &F::resumeArchivedOrders, tm, &TM::resumeArchivedOrders, unique); // 27
    QObject::connect(
        f, &F::totalRenderCurrentPrescriptionPage, tm, &TM::totalRenderCurrentPrescriptionPage, unique); // 28
    // The names differ on purpose of the pairing: asking to prepare the admission book for print
    // triggers the order manager's total render of it.
    QObject::connect(
        f, &F::prepareCurrentAdmissionBookForPrint, tm, &TM::totalRenderCurrentAdmissionBook, unique); // 29
    QObject::connect(f, &F::printTestFile, tm, &TM::printTestFile, unique); // 30
    QObject::connect(f, &F::internetStateChanged, tm, &TM::setLastInternetDown, unique); // 31
    // startEnablingWifi also reaches the back end's enableWifi further down, so both peers act on
    // one request; finishPendingTransactionsThenSleep is split between them the same way.
    QObject::connect(f, &F::startEnablingWifi, tm, &TM::enableWifi, unique); // 32
    QObject::connect(f, &F::updatePendingOrdersCounter, tm, &TM::updatePendingOrdersCounter, unique); // 33
    QObject::connect(f, &F::removePrinterPage, tm, &TM::removePrinterPage, unique); // 34
    QObject::connect(
        f, &F::finishPendingTransactionsThenSleep, tm, &TM::finishPendingTransactionsThenSleep, unique); // 35
    QObject::connect(f, &F::printerEnabledUpdated, tm, &TM::onPrinterEnabled, unique); // 36

    // The order manager to the facade and the back end.
    QObject::connect(tm, &TM::discardTransactionsRelates, f, &F::discardTransactionsRelates, automatic); // 37
    QObject::connect(tm, &TM::prescriptionRendered, f, &F::prescriptionRendered, automatic); // 38
    // Every syncWithServer from the order manager makes the facade run updateDeviceHealth_api.
    QObject::connect(tm, &TM::syncWithServer, f, &F::updateDeviceHealth_api, unique); // 39
    QObject::connect(tm, &TM::admissionRendered, f, &F::onAdmissionPageRendered, unique); // 40
    // An archived prescription order is reported twice on the facade: onPrescriptionOrderArchived
    // first, then insertArchivedPrescriptionViewerOrder with the same arguments.
    QObject::connect(tm, &TM::prescriptionOrderArchived, f, &F::onPrescriptionOrderArchived, unique); // 41
    QObject::connect(tm, &TM::admissionOrderArchived, f, &F::onAdmissionOrderArchived, unique); // 42
    QObject::connect(
        tm, &TM::prescriptionOrderArchived, f, &F::insertArchivedPrescriptionViewerOrder, unique); // 43
    QObject::connect(
        tm, &TM::removeArchivedPrescriptionOrder, f, &F::removeArchivedPrescriptionOrder, unique); // 44
    // The facade's changeInternetState is fed from three senders: the order manager here, the back
    // end and the facade's own cloudStateReported further down.
    QObject::connect(tm, &TM::changeInternetState, f, &F::changeInternetState, unique); // 45
    QObject::connect(tm, &TM::orderResponseHasError, f, &F::onOrderResponseHasError, unique); // 46
    QObject::connect(
        tm, &TM::admissionOrderResponseHasError, f, &F::onAdmissionOrderResponseHasError, unique); // 47
    // switchActivityCheckInterval reaches the back end both from the order manager here and from
    // the facade below.
    QObject::connect(
        tm, &TM::switchActivityCheckInterval, be, &BE::switchActivityCheckInterval, unique); // 48
    QObject::connect(tm, &TM::printPageSuccess, f, &F::printPageSuccess, unique); // 49
    QObject::connect(tm, &TM::setPendingPrintOrders, f, &F::setPendingPrintOrders, unique); // 50
    QObject::connect(tm, &TM::setPendingOrdersCount, f, &F::setPendingOrdersCount, unique); // 51
    QObject::connect(tm, &TM::setPendingPrescriptionCount, f, &F::setPendingPrescriptionCount, unique); // 52
    QObject::connect(tm, &TM::setPendingAdmissionCount, f, &F::setPendingAdmissionCount, unique); // 53
    // The order manager's pendingOrdersFinished goes straight to the back end, not through the
    // facade.
    QObject::connect(tm, &TM::pendingOrdersFinished, be, &BE::pendingOrdersFinished, unique); // 54

    // The back end to the order manager and the facade.
    QObject::connect(be, &BE::setOperatingWiFi, tm, &TM::setOperatingWiFi, unique); // 55
    QObject::connect(be, &BE::enterIdleMode, f, &F::lockScreen, unique); // 56
    QObject::connect(be, &BE::changeInternetState, f, &F::changeInternetState, unique); // 57
    QObject::connect(be, &BE::changeBatteryHealth, f, &F::changeBatteryHealth, unique); // 58
    QObject::connect(be, &BE::wifiEnabled, f, &F::setWifiEnabled, unique); // 59
    QObject::connect(be, &BE::toggleText, f, &F::setToggleText, unique); // 60
    QObject::connect(be, &BE::setOperatingWiFi, f, &F::setOperatingWiFi, unique); // 61
    QObject::connect(be, &BE::setCurrentDateTime, f, &F::setCurrentDateTime, unique); // 62
    QObject::connect(be, &BE::storageInfoChanged, f, &F::setStorageInfo, unique); // 63
    QObject::connect(be, &BE::newVerDownloadStarted, f, &F::onNewVerDownloadStarted, unique); // 64
    QObject::connect(be, &BE::newVerInstalled, f, &F::onNewVersionInstalled, unique); // 65
    QObject::connect(be, &BE::setAvailableSSIDs, f, &F::onSSIDUpdated, unique); // 66
    QObject::connect(be, &BE::deviceEnteringSleepMode, f, &F::onDeviceEnteringSleepMode, unique); // 67
    QObject::connect(be, &BE::newVersionProgress, f, &F::setUpdateProgress, unique); // 68

    // The facade to the back end (and the settings store).
    QObject::connect(f, &F::connectToSSID, be, &BE::connectToSSID, unique); // 69
    QObject::connect(f, &F::disconnectFromSSID, be, &BE::disconnectFromSSID, unique); // 70
    QObject::connect(f, &F::startEnablingWifi, be, &BE::enableWifi, unique); // 71
    QObject::connect(f, &F::switchActivityCheckInterval, be, &BE::switchActivityCheckInterval, unique); // 72
    QObject::connect(f, &F::sendIPCMessage, be, &BE::sendIPCMessage, unique); // 73
    QObject::connect(f, &F::interruptIdle, be, &BE::interruptIdle, unique); // 74
    // The facade's sleepAllThreads request lands in the back end's holdThread slot.
    QObject::connect(f, &F::sleepAllThreads, be, &BE::holdThread, unique); // 75
    QObject::connect(f, &F::rebootDevice, be, &BE::rebootDevice, unique); // 76
    QObject::connect(f, &F::turnOffDevice, be, &BE::turnOffDevice, unique); // 77
    QObject::connect(f, &F::forgetSSID, be, &BE::forgetSSID, unique); // 78
    // A restart notice reaches the settings store before the back end.
    QObject::connect(f, &F::deviceRestarting, &settings, &Settings::deviceRestarting, unique); // 79
    QObject::connect(f, &F::deviceRestarting, be, &BE::deviceRestarting, unique); // 80
    QObject::connect(f, &F::setTimeZoneName, be, &BE::setTimeZoneName, unique); // 81
    QObject::connect(
        f, &F::finishPendingTransactionsThenSleep, be, &BE::finishPendingTransactionsThenSleep, unique); // 82
    QObject::connect(f, &F::pendingApiCallsFinished, be, &BE::pendingApiCallsFinished, unique); // 83
    QObject::connect(f, &F::hotReconnectToAvailableSSID, be, &BE::hotReconnectToAvailableSSID, unique); // 84

    // The network manager, the downloader and the command runner.
    QObject::connect(&network, &QNetworkAccessManager::finished, f, &F::processFinished, unique); // 85
    // A finished download goes to the facade and then to the command runner; a failed one goes
    // only to the command runner.
    QObject::connect(&downloader, &Downloader::downloaded, f, &F::fileDownloaded, unique); // 86
    QObject::connect(
        &downloader, &Downloader::downloaded, &commands, &Commands::onFileDownloaded, unique); // 87
    QObject::connect(
        &downloader, &Downloader::failed, &commands, &Commands::onFileDownloadedFailed, unique); // 88
    // With the two connections above this closes a loop: the command runner asks for a file, and
    // the downloader answers it through downloaded or failed.
    QObject::connect(
        &commands, &Commands::downloadFile, &downloader, &Downloader::downloadFile, unique); // 89
    QObject::connect(f, &F::getRemoteCommand, &commands, &Commands::getRemoteCommand, unique); // 90

    // The order manager's answer that a save did not happen, relayed to the editors.
    QObject::connect(tm, &TM::prescriptionOrderNotSaved, f, &F::prescriptionOrderNotSaved, unique); // 91
    QObject::connect(tm, &TM::admissionOrderNotSaved, f, &F::admissionOrderNotSaved, unique); // 92

    // The engine to the facade.
    QObject::connect(f, &F::cloudStateReported, f, &F::changeInternetState, unique); // 93
    QObject::connect(f, &F::userValidated, f, &F::userValidatedSuccessfully, unique); // 94
    QObject::connect(f, &F::deviceConfigurationAccepted, f, &F::deviceConfigured, unique); // 95
    QObject::connect(f, &F::usersRefreshed, f, &F::updateUserProfilePage, unique); // 96
    QObject::connect(f, &F::centralUpdateSwitched, f, &F::changeCentralUpdateEnabled, unique); // 97
    QObject::connect(f, &F::centralPrintSwitched, f, &F::changeCentralPrintEnabled, unique); // 98
    // This lambda has f as its context object, so it is tied to f's thread and lifetime, yet it
    // cannot be unique. The page string goes as is to prepareResidentList with the flag set, then
    // as a number to getResidentsPage: "3" gives getResidentsPage(3), and a non-numeric string
    // gives 0.
    QObject::connect(f, &F::residentListPageStored, f, [f](const QString &page) {
        f->prepareResidentList(page, true);
        f->getResidentsPage(page.toInt());
    }); // 99
    QObject::connect(f, &F::residentRecordArrived, f, &F::parseResidentDetailJsonDocument, unique); // 100
    QObject::connect(f, &F::orderPageArrived, f, &F::parsePatientOrderDetailsJsonDocument, unique); // 101
    QObject::connect(f, &F::nextPrevPagesArrived, f, &F::parsePatientNextPrevJsonDocument, unique); // 102
    QObject::connect(f, &F::binderAdmissionsArrived, f, &F::prepareBinderAdmission, unique); // 103
    QObject::connect(f, &F::binderPrescriptionsArrived, f, &F::prepareBinderPrescription, unique); // 104
    QObject::connect(f, &F::binderViewerArrived, f, &F::prepareBinderViewer, unique); // 105
    QObject::connect(f, &F::luCodesArrived, f, &F::fillLuCodeModel, unique); // 106
}
