// Every reply of the care server: the envelope, the per-process handling, the cache files, the
// cloud state, the outcome signal, and the start of the next call.
#include "cloudapiengine.h"

#include "cachepages.h"
#include "filemanager.h"
#include "safefilename.h"

#include <QDateTime>

namespace {

// Takes the place of the server's message when a health reply is not JSON at all.
const QString kInvalidHealthResponse = QStringLiteral("Invalid health response");

// A transport failure: the server never answered (no connection, time-out, TLS failure). An
// answer with an HTTP error status is not one.
bool isTransportFailure(QNetworkReply *reply)
{
    // An error that still has an HTTP status means the server answered; a 401, for example, has
    // the attribute set and is not a transport failure.
    return reply->error() != QNetworkReply::NoError
        && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// The cache file of a process whose name holds a server value; empty when the value is unsafe.
QString checkedName(const QString &value, const QString &pattern)
{
    // The check runs on the raw server value before arg() places it in the pattern; on an empty
    // result the caller skips both the store and the signal.
    if (!SafeFileName::isSafe(value)) {
        qWarning() << "reply skipped, unusable file name from the server";
        return QString();
    }
    // arg() fills %1: "7" with "residentList_%1.jbin" gives "residentList_7.jbin".
    return pattern.arg(value);
}

// The page sizes that a binder page's order count is compared against; a page with fewer orders is
// taken as the last one.
constexpr int kPrescriptionPageSize = 100;
constexpr int kAdmissionPageSize = 50;

} // namespace

void CloudApiEngine::processFinished(QNetworkReply *reply)
{
    // Only replies this engine started are handled. An unknown reply, or one already handled, is
    // ignored, so each item is handled once.
    auto it = runningProcesses.find(reply);
    if (it == runningProcesses.end())
        return;
    // The item is copied out before erase, because the iterator's value is gone after it.
    const processItem item = it.value();
    runningProcesses.erase(it);

    // A body that is not JSON gives a null document; handleReply then sees an empty envelope,
    // whose success is not "yes".
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QString apiType = APIPROCESS_TO_STR.value(item.process);
    qInfo().noquote() << getTimeStamp() << "Sync service: Receiving response for:" << apiType
                      << ", Priority:" << PRIORITY_TO_STR.value(item.priority);

    // The login check counts only a transport failure as offline: a server that answers with an
    // error status has refused the login, and must not let the user in as if offline.
    bool networkError = reply->error() != QNetworkReply::NoError;
    if (item.process == CHECK_VALID_USER && networkError && !isTransportFailure(reply))
        networkError = false;

    Outcome outcome;
    // handleReply runs before the offline branch below, which then overwrites its message and both
    // success flags for a network error.
    handleReply(item, reply, document, networkError, outcome);

    if (networkError) {
        qDebug().noquote() << getTimeStamp()
                           << QStringLiteral("%1 reply error:%2").arg(apiType, reply->errorString());
        // A failing PRINT_FILE leaves the cloud state alone; every other network failure reports
        // offline.
        if (item.process != PRINT_FILE)
            emit cloudStateReported(OFFLINE, true);
        outcome.message = kOfflineMessage;
        outcome.apiSuccess = false;
        outcome.serverSuccess = false;
    } else {
        // Any reply not counted as a network error reports the cloud online, including a refused
        // one and a login check answered with an HTTP error status.
        emit cloudStateReported(ONLINE, true);
        outcome.apiSuccess = true;
    }
    emit apiResponseReceived(
        outcome.apiSuccess, outcome.serverSuccess, apiType, int(item.priority), outcome.message);
    // Settings are stored after every reply, because handling may have changed them, for example
    // through configuration or the reset role.
    storeSettings();
    reply->deleteLater();
    // The next queued call starts only after this reply's signals have been emitted.
    startNextProcess();
}

void CloudApiEngine::handleReply(const processItem &item, QNetworkReply *reply, const QJsonDocument &document,
    bool networkError, Outcome &outcome)
{
    const QJsonObject envelope = document.object();
    // Acceptance needs no counted network error and no error on the reply itself. The reply error
    // matters for CHECK_VALID_USER, whose networkError may have been cleared. success must also be
    // the string "yes"; a JSON true does not count.
    const bool accepted = !networkError && reply->error() == QNetworkReply::NoError
        && envelope.value(QStringLiteral("success")).toString() == QLatin1String("yes");
    const QJsonObject data = envelope.value(QStringLiteral("responseData")).toObject();
    outcome.serverSuccess = accepted;
    outcome.message = envelope.value(QStringLiteral("message")).toString();
    // message refers to outcome.message, so an assignment to outcome.message below also changes
    // what message reads.
    const QString &message = outcome.message;

    switch (item.process) {
    case CHECK_VALID_USER:
        // With no transport to the server, userValidated is emitted without any
        // passwordValidationSuccess.
        if (networkError) {
            qInfo() << "allow login even in case no internet is there";
            emit userValidated();
            break;
        }
        // An HTTP error with no server message gets one that names the status; a 503 reply gives
        // "(HTTP 503)".
        if (reply->error() != QNetworkReply::NoError && message.isEmpty()) {
            outcome.message
                = QStringLiteral("The server could not check the login (HTTP %1), please try again later.")
                      .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        }
        qDebug() << "CHECK_VALID_USER message:" << outcome.message;
        emit passwordValidationSuccess(accepted, outcome.message);
        if (accepted)
            emit userValidated();
        break;
    case STORES:
        if (accepted) {
            saveCache(document, QStringLiteral("houseStores.jbin"));
            handleStores(data);
        }
        // storesChanged follows every stores reply, refused ones included, even when handleStores
        // has already emitted it.
        emit storesChanged();
        break;
    case FACILITIES:
        if (accepted) {
            saveCache(document, QStringLiteral("houseFacilities.jbin"));
            parseFacilitiesJsonDocument(document);
        }
        break;
    case UNITS:
        if (accepted) {
            saveCache(document, QStringLiteral("houseUnits.jbin"));
            parseUnitsJsonDocument(document);
        }
        break;
    case USERS:
        if (accepted) {
            saveCache(document, QStringLiteral("users.jbin"));
            parseUsersJsonDocument(document, item.priority);
        }
        break;
    case CONFIGURE_DEVICE:
        if (accepted) {
            handleConfigureDevice(data);
        } else {
            // Only an accepted configuration leaves the device configured: the unit chosen for the
            // request is forgotten, so the next start shows the configuration page again, and so
            // are the chosen names, which the pages show as the device's place.
            for (SettingsKeys key : { UNIT_CODE, UNIT_NAME, STORE_NAME, FACILITY_NAME })
                setSetting(key, QString());
        }
        break;
    case PAPER_TYPES:
        if (accepted)
            parseFacilityPaperTypeJsonDocument(document);
        break;
    case PATIENT_LIST:
        // cachePatientList posts the write through m_tasks and emits residentListPageStored in the
        // follow-up.
        if (accepted)
            cachePatientList(document, item.arg1);
        break;
    case PATIENT_DETAILS:
        if (accepted) {
            const QString file = checkedName(item.arg1, QStringLiteral("residents/%1.jbin"));
            if (file.isEmpty())
                break;
            // Only the first resident of patientData is kept; an empty array gives an empty
            // object, which is saved and emitted all the same.
            const QJsonDocument resident(
                data.value(QStringLiteral("patientData")).toArray().at(0).toObject());
            saveCache(resident, file);
            emit residentRecordArrived(resident, item.priority);
        }
        break;
    case PATIENT_ORDER_DETAILS_PRESCRIPTION:
    case PATIENT_ORDER_DETAILS_ADMISSION:
        if (networkError) {
            // Only the user's own request has a page waiting for it; a failed prefetch leaves
            // whatever page is open alone.
            if (item.priority == High) {
                emit timeout();
                // The discarded .vdf name is built from arg2, the same argument that names the
                // forms cache file.
                emit discardPrescriptionOrder(item.arg2 + QStringLiteral(".vdf"));
            }
        } else if (accepted) {
            // Prescription and admission order pages share the forms folder and are keyed by arg2;
            // a page that is not High priority is cached without a signal.
            const QString file = checkedName(item.arg2, QStringLiteral("forms/%1.jbin"));
            if (file.isEmpty())
                break;
            saveCache(document, file);
            if (item.priority == High)
                emit orderPageArrived(document);
        }
        break;
    case BINDER_ADMISSION:
        if (accepted) {
            // Admission binder pages are keyed by arg1, prescription binder pages by arg3.
            const QString file = checkedName(item.arg1, QStringLiteral("admissionList_%1.jbin"));
            if (file.isEmpty())
                break;
            saveCache(document, file);
            dropPagesAfterShortPage(data, QStringLiteral("admissionList_"), item.arg1, kAdmissionPageSize);
            emit binderAdmissionsArrived();
        }
        break;
    case BINDER_PRESCRIPTION:
        // Unlike admissions, a prescription binder page is stored even when the server refused it,
        // as long as it answered.
        if (!networkError) {
            const QString file = checkedName(item.arg3, QStringLiteral("prescriptionList_%1.jbin"));
            if (file.isEmpty())
                break;
            saveCache(document, file);
            dropPagesAfterShortPage(
                data, QStringLiteral("prescriptionList_"), item.arg3, kPrescriptionPageSize);
            emit binderPrescriptionsArrived();
        }
        break;
    case UPDATE_DEVICE_HEALTH:
        // The reset role is read from the request's User attribute, so it is the value the report
        // was sent with, not the current setting.
        if (!networkError)
            handleDeviceReport(
                document, outcome, reply->request().attribute(QNetworkRequest::User).toString());
        break;
    case PATIENT_NEXT_PREV_PAGE_INFO:
        if (accepted)
            emit nextPrevPagesArrived(document, item.arg1);
        break;
    case LOCAL_PRINT_SERVICE:
        if (accepted) {
            saveCache(document, QStringLiteral("localPrint.jbin"));
            parseLocalPrintServiceJsonDocument(data.value(QStringLiteral("printServiceData")).toArray());
        }
        break;
    case FORGOT_USER_PASSWORD:
        // On a network error the server's message is replaced by a fixed one; otherwise the
        // server's message goes out whether or not it accepted.
        emit otpSendingSuccess(accepted, networkError ? kOfflineMessage : message);
        break;
    case CHECK_OTP:
        emit otpIsValid(accepted, networkError ? QStringLiteral("Error, can not check OTP") : message);
        break;
    case RESET_PASSWORD:
        if (networkError) {
            emit passResetSuccess(false, QStringLiteral("Error, can not reset password"));
            break;
        }
        emit passResetSuccess(accepted, message);
        // After a reset the users are fetched again even when the server refused it; a password
        // change and a profile update refetch only when accepted.
        getUsers_api(HighDynamicSync, false);
        break;
    case CHANE_PASSWORD:
        emit changePasswordResult(
            accepted, networkError ? QStringLiteral("Error in requested password change.") : message);
        if (accepted)
            getUsers_api(HighDynamicSync, false);
        break;
    case UPDATE_USER:
        emit editProfileInfoResult(accepted, networkError ? kOfflineMessage : message);
        if (accepted)
            getUsers_api(HighDynamicSync, false);
        break;
    case LU_CODE:
        if (accepted)
            cacheLuCodes(document);
        break;
    case USER_GUIDE:
        if (accepted) {
            saveCache(document, QStringLiteral("UserGuide.jbin"));
            parseUserGuideJsonDocument(document);
        }
        break;
    case DASHBOARD:
        if (accepted) {
            saveCache(QJsonDocument(data), QStringLiteral("Dashboard.jbin"));
            parseDashboardJsonDocument(data);
        }
        break;
    case RECONFIGURE_DEVICE:
        // arg1 holds the target as a number; a non-numeric arg1 gives 0.
        emit notifyDeviceReconfigure(ReconfigureTarget(item.arg1.toInt()));
        break;
    case BINDER_VIEWER:
        if (!networkError) {
            // The viewer list is stored whenever the server answered, refused or not.
            saveCache(document, QStringLiteral("viewerList.jbin"));
            emit binderViewerArrived();
        }
        break;
    case PRINT_FILE:
    case GET_COMMAND_QUEUE:
    case UPDATE_COMMAND_QUEUE:
        // These processes never count as a server success, whatever the reply said.
        outcome.serverSuccess = false;
        break;
    }
}

void CloudApiEngine::handleStores(const QJsonObject &responseData)
{
    QStringList names;
    QMap<QString, QString> codes;
    for (const QJsonValue &value : responseData.value(QStringLiteral("storesData")).toArray()) {
        const QJsonObject store = value.toObject();
        const QString name = store.value(QStringLiteral("store_name")).toString();
        names.append(name);
        codes.insert(name, store.value(QStringLiteral("store_code")).toString());
    }
    names.sort(Qt::CaseSensitive);
    assignAndNotify(this, m_stores, names, &CloudApiEngine::storesChanged);
    // storeCodes ends equal to this reply's codes; for a duplicate name the last code wins.
    if (codes != storeCodes)
        storeCodes = codes;
}

void CloudApiEngine::handleConfigureDevice(const QJsonObject &responseData)
{
    qDebug() << "saving into file systemSupportData";
    // Each section is cached as its own file; a missing section is saved as an empty array.
    saveCache(QJsonDocument(responseData.value(QStringLiteral("systemSupportData")).toArray()),
        QStringLiteral("SystemSupportData.jbin"));
    const QJsonArray machines = responseData.value(QStringLiteral("machineData")).toArray();
    // The machine settings and the time zone change only when machineData has an entry, and only
    // its first entry is read.
    if (!machines.isEmpty()) {
        const QJsonObject machine = machines.at(0).toObject();
        setSetting(MACHINE_ID, machine.value(QStringLiteral("id")).toString());
        setSetting(MACHINE_NO, machine.value(QStringLiteral("machine_no")).toString());
        emit setTimeZoneName(
            responseData.value(QStringLiteral("home_timezone")).toString().toUpper().simplified());
    }
    // m_machineNo is refreshed from the settings either way, so with no machineData it shows the
    // machine number kept from before.
    assignAndNotify(this, m_machineNo, setting(MACHINE_NO), &CloudApiEngine::machineNoChanged);
    saveCache(QJsonDocument(responseData.value(QStringLiteral("appData")).toArray()),
        QStringLiteral("appData.jbin"));
    saveCache(QJsonDocument(responseData.value(QStringLiteral("accessData")).toArray()),
        QStringLiteral("menuAccess.jbin"));
    // masterData is a string and is saved as its raw UTF-8 bytes, not as JSON.
    FileManager::saveFile(responseData.value(QStringLiteral("masterData")).toString().toUtf8(),
        dataPath(QStringLiteral("MasterData.bin")), false);
    parseLocalPrintServiceJsonDocument(responseData.value(QStringLiteral("printServiceData")).toArray());
    qDebug() << "exiting the configure device response";
    // The users are requested at MidHigh priority after the configuration is applied.
    getUsers_api(MidHigh, false);
    emit deviceConfigurationAccepted();
}

void CloudApiEngine::handleDeviceReport(
    const QJsonDocument &document, Outcome &outcome, const QString &reportedResetRole)
{
    // The last sync date is set for every report the server answered, accepted or not.
    assignAndNotify(this, m_lastSyncDate, QDateTime::currentDateTime().toString(TIME_STAMP_DISP_FORMAT),
        &CloudApiEngine::lastSyncDateChanged);
    setStatistic(LAST_SYNC_DATE, m_lastSyncDate);
    qInfo() << "UPDATE_DEVICE_HEALTH jsonDoc isNull=" << document.isNull();
    // A body that did not parse counts as a failure even when HTTP succeeded.
    if (document.isNull()) {
        outcome.serverSuccess = false;
        outcome.message = kInvalidHealthResponse;
    }
    if (outcome.serverSuccess) {
        // An unlock after this report was built waits for the next report.
        if (setting(RESET_PASSCODE_ROLE) == reportedResetRole)
            setSetting(RESET_PASSCODE_ROLE, QString());
        // The cleared role is stored at once, before parseSyncJsonDocument runs.
        storeSettings();
        parseSyncJsonDocument(document);
    }
    // Only the first report that reached the server after a start says "restarted".
    restartNotReported = false;
}

void CloudApiEngine::cachePatientList(const QJsonDocument &document, const QString &page)
{
    const QString file = checkedName(page, QStringLiteral("residentList_%1.jbin"));
    if (file.isEmpty())
        return;
    const QString path = dataPath(file);
    // page is captured by value for the follow-up signal. A file name rejected above means neither
    // the write nor the signal happens.
    m_tasks.post(
        this, [document, path] { FileManager::saveJson(document, path, true, QString()); },
        [this, page] { emit residentListPageStored(page); });
}

void CloudApiEngine::dropPagesAfterShortPage(
    const QJsonObject &responseData, const QString &prefix, const QString &page, int pageSize)
{
    // A page with fewer orders than the page size ends the list: pages cached after it belong
    // to an earlier, longer list (another search, or orders gone since) and would show again.
    bool number = false;
    // A non-numeric page name turns the drop off: toInt fails and number stays false.
    const int pageNumber = page.toInt(&number);
    // For example, admission page "3" with 12 orders, fewer than 50, passes the admissionList_
    // prefix and 3 to removeAfter.
    if (number && responseData.value(QStringLiteral("orderdata")).toArray().size() < pageSize)
        CachePages::removeAfter(dataDir, prefix, pageNumber);
}
