// Reference data: facilities, units, users, dashboard counters, local print services, the user
// guide and the LU codes; each shown from its cache file and asked from the server when missing.
#include "cloudapiengine.h"

#include "filemanager.h"
#include "safefilename.h"

namespace {

QJsonArray responseArray(const QJsonDocument &document, const QString &key)
{
    return document.object().value(QStringLiteral("responseData")).toObject().value(key).toArray();
}

// Names in reply order (sorted afterwards), and name to code; a later name replaces the code.
QPair<QStringList, QMap<QString, QString>> namesAndCodes(
    const QJsonArray &array, const QString &codeKey, const QString &nameKey)
{
    QStringList names;
    QMap<QString, QString> codes;
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        const QString name = o.value(nameKey).toString();
        names.append(name);
        codes.insert(name, o.value(codeKey).toString());
    }
    names.sort(Qt::CaseSensitive);
    return { names, codes };
}

QString twoDigits(const QString &count)
{
    return count.size() == 1 ? QStringLiteral("0") + count : count;
}

QVector<LuCodeRow> luCodeRows(const QJsonDocument &document)
{
    QVector<LuCodeRow> rows;
    for (const QJsonValue &value : responseArray(document, QStringLiteral("luCodeData"))) {
        const QJsonObject o = value.toObject();
        rows.append(LuCodeRow { o.value(QStringLiteral("id")).toString(),
            o.value(QStringLiteral("lucode")).toString(), o.value(QStringLiteral("lu_desc")).toString() });
    }
    return rows;
}

} // namespace

void CloudApiEngine::getFacilitiesList()
{
    if (cacheExists(QStringLiteral("houseFacilities.jbin")))
        parseFacilitiesJsonDocument(loadCache(QStringLiteral("houseFacilities.jbin")));
    else
        addProcess(High, FACILITIES, setting(STORE_CODE), QString(), QString());
}

void CloudApiEngine::getUnitsList()
{
    if (cacheExists(QStringLiteral("houseUnits.jbin")))
        parseUnitsJsonDocument(loadCache(QStringLiteral("houseUnits.jbin")));
    else
        addProcess(High, UNITS, setting(FACILITY_CODE), QString(), QString());
}

void CloudApiEngine::getFacilities_api(QString store)
{
    qInfo() << "getting facilities";
    deleteFile(dataPath(QStringLiteral("houseFacilities.jbin")));
    deleteFile(dataPath(QStringLiteral("houseUnits.jbin")));
    parseUnitsJsonDocument(QJsonDocument());
    if (setting(MOBILE_URL).isEmpty() || !storeCodes.contains(store))
        return;
    setSetting(STORE_CODE, storeCodes.value(store));
    storeSettings();
    getFacilitiesList();
}

void CloudApiEngine::getunits_api(QString facility)
{
    qInfo() << "getting units";
    deleteFile(dataPath(QStringLiteral("houseUnits.jbin")));
    if (setting(MOBILE_URL).isEmpty() || !facilityCodes.contains(facility))
        return;
    setSetting(FACILITY_CODE, facilityCodes.value(facility));
    storeSettings();
    getUnitsList();
}

void CloudApiEngine::getUsers_api(Priority priority, bool force_update)
{
    if (!force_update && cacheExists(QStringLiteral("users.jbin")))
        parseUsersJsonDocument(loadCache(QStringLiteral("users.jbin")), priority);
    qInfo() << "Force update users info";
    addProcess(priority, USERS, QString(), QString(), QString());
}

void CloudApiEngine::getDashboard(bool force)
{
    qInfo() << "TabletAdapter::getDashboard, force" << force;
    if (cacheExists(QStringLiteral("Dashboard.jbin"))) {
        parseDashboardJsonDocument(loadCache(QStringLiteral("Dashboard.jbin")).object());
        if (force)
            addProcess(High, DASHBOARD, QString(), QString(), QString());
    } else {
        addProcess(High, DASHBOARD, QString(), QString(), QString());
    }
}

void CloudApiEngine::getLocalPrintUpdate(bool force)
{
    if (force)
        check_for_mandatory_data();
    qDebug() << "getLocalPrintUpdate";
    if (cacheExists(QStringLiteral("localPrint.jbin"))) {
        const QJsonDocument cached = loadCache(QStringLiteral("localPrint.jbin"));
        if (!cached.isNull() && !cached.isEmpty()) {
            parseLocalPrintServiceJsonDocument(responseArray(cached, QStringLiteral("printServiceData")));
            if (force)
                addProcess(High, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
        } else {
            addProcess(force ? High : HighDynamicSync, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
        }
    } else if (force) {
        addProcess(High, LOCAL_PRINT_SERVICE, QString(), QString(), QString());
    }
}

void CloudApiEngine::getUserGuide()
{
    if (cacheExists(QStringLiteral("UserGuide.jbin")))
        parseUserGuideJsonDocument(loadCache(QStringLiteral("UserGuide.jbin")));
    else
        addProcess(MidHigh, USER_GUIDE, QString(), QString(), QString());
}

void CloudApiEngine::getLUCode()
{
    if (!cacheExists(QStringLiteral("LUCode.jbin"))) {
        addProcess(MidHigh, LU_CODE, QString(), QString(), QString());
        return;
    }
    const QString path = dataPath(QStringLiteral("LUCode.jbin"));
    m_tasks.post(
        this, [path] { return FileManager::loadJson(path, true); },
        [this](const QJsonDocument &document) { parseLUCodeJsonDocument(document); });
}

void CloudApiEngine::cacheLuCodes(const QJsonDocument &document)
{
    const QString path = dataPath(QStringLiteral("LUCode.jbin"));
    m_tasks.post(
        this,
        [document, path] {
            FileManager::saveJson(document, path, true, QString());
            qInfo() << "parseLUCodeJsonDocument()";
            return luCodeRows(document);
        },
        [this](const QVector<LuCodeRow> &rows) {
            emit luCodesArrived(rows);
            emit setLUCodeProxyModel();
        });
}

void CloudApiEngine::parseLUCodeJsonDocument(QJsonDocument jsonDoc)
{
    qInfo() << "parseLUCodeJsonDocument()";
    emit luCodesArrived(luCodeRows(jsonDoc));
    emit setLUCodeProxyModel();
}

void CloudApiEngine::prepareAuxilaryData()
{
    qInfo() << "TabletAdapter::prepareAuxilaryData()";
    getLUCode();
    getUserGuide();
}

void CloudApiEngine::parseFacilitiesJsonDocument(QJsonDocument jsonDoc)
{
    const auto parsed = namesAndCodes(responseArray(jsonDoc, QStringLiteral("facilityData")),
        QStringLiteral("facility_code"), QStringLiteral("facility_name"));
    assignAndNotify(this, m_facilities, parsed.first, &CloudApiEngine::facilitiesChanged);
    if (parsed.second != facilityCodes)
        facilityCodes = parsed.second;
    emit facilitiesChanged();
}

void CloudApiEngine::parseUnitsJsonDocument(QJsonDocument jsonDoc)
{
    const auto parsed = namesAndCodes(responseArray(jsonDoc, QStringLiteral("unitData")),
        QStringLiteral("unit_code"), QStringLiteral("unit_name"));
    assignAndNotify(this, m_units, parsed.first, &CloudApiEngine::unitsChanged);
    if (parsed.second != unitCodes)
        unitCodes = parsed.second;
}

void CloudApiEngine::parseUsersJsonDocument(QJsonDocument jsonDoc, Priority priority)
{
    QStringList names;
    for (const QJsonValue &value : responseArray(jsonDoc, QStringLiteral("userData")))
        names.append(value.toObject().value(QStringLiteral("username")).toString());
    assignAndNotify(this, m_users, names, &CloudApiEngine::usersChanged);
    if (priority == High)
        emit usersDataReady();
    else
        emit usersRefreshed();
}

void CloudApiEngine::parseDashboardJsonDocument(QJsonObject responseObj)
{
    setSetting(DARFT_COUNT, twoDigits(responseObj.value(QStringLiteral("draft_count")).toString()));
    setSetting(PATIENTS_COUNT, twoDigits(responseObj.value(QStringLiteral("patient_count")).toString()));
    setSetting(PRINT_COUNT, twoDigits(responseObj.value(QStringLiteral("print_count")).toString()));
    setSetting(PRESCRIPTION_COUNT, responseObj.value(QStringLiteral("prescription_counter")).toString());
    setSetting(BOOK_COUNT, responseObj.value(QStringLiteral("book_counter")).toString());
    storeSettings();
    assignAndNotify(
        this, m_newAdmissionDraft, setting(DARFT_COUNT), &CloudApiEngine::newAdmissionDraftChanged);
    assignAndNotify(this, m_residentsCount, setting(PATIENTS_COUNT), &CloudApiEngine::residentsCountChanged);
    assignAndNotify(this, m_todayOrders, setting(PRINT_COUNT), &CloudApiEngine::todayOrdersChanged);
}

void CloudApiEngine::parseLocalPrintServiceJsonDocument(QJsonArray array)
{
    qInfo() << "parseLocalPrintServiceJsonDocument()";
    QStringList names;
    QJsonArray printers;
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        QJsonObject printer;
        for (const char *key : { "machine_no", "ip_address", "port", "tag_name" })
            printer.insert(QLatin1String(key), o.value(QLatin1String(key)).toString());
        printers.append(printer);
        names.append(printer.value(QStringLiteral("tag_name")).toString());
    }
    assignAndNotify(this, m_availablePrintersNames, names, &CloudApiEngine::availablePrintersNamesChanged);
    assignAndNotify(this, m_availablePrinters, printers, &CloudApiEngine::availablePrintersChanged);
    if (m_host)
        m_host->setDefaultPrinter(setting(PRINTER_NAME));
}

void CloudApiEngine::parseUserGuideJsonDocument(QJsonDocument jsonDoc)
{
    qInfo() << "parseUserGuideJsonDocument()";
    QJsonArray entries;
    for (const QJsonValue &value : responseArray(jsonDoc, QStringLiteral("userGuideData"))) {
        const QString url = value.toObject().value(QStringLiteral("user_guide_doc")).toString();
        const QString fileName = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString name = dot < 0 ? fileName : fileName.left(dot);
        const QString extension = SafeFileName::extensionOf(url);
        if (!SafeFileName::isSafe(name) || extension.isEmpty() || !SafeFileName::isSafe(fileName)) {
            qWarning() << "user guide entry skipped, unusable file name:" << fileName;
            continue;
        }
        const QString relative = QStringLiteral("../UserGuide/") + name;
        downloader.downloadFile(QUrl(url), relative + extension, relative, false);
        entries.append(QJsonObject { { QStringLiteral("id"), name },
            { QStringLiteral("user_guide_doc"),
                QStringLiteral("%1%2%3").arg(QStringLiteral("UserGuide"), QStringLiteral("/"), fileName) } });
    }
    assignAndNotify(this, m_userGuide, entries, &CloudApiEngine::userGuideChanged);
    emit userGuideChanged();
}

void CloudApiEngine::check_for_mandatory_data()
{
    qInfo() << "TabletAdapter::check_for_mandatory_data";
    if (m_newAdmissionDraft.isEmpty() || m_residentsCount.isEmpty() || m_todayOrders.isEmpty())
        getDashboard(true);
    if (papers.codesMissing())
        getPaperType_api();
}

QString CloudApiEngine::getFirstKeyValueFromArrayInJsonDoc(QString jsonKey)
{
    if (!cacheExists(QStringLiteral("residentList.jbin"))) {
        qDebug() << "json document does not exists";
        return QStringLiteral("N/A");
    }
    const QJsonDocument document = loadCache(QStringLiteral("residentList.jbin"));
    if (document.isNull() || document.isEmpty()) {
        qDebug() << "Empty json file";
        return QStringLiteral("N/A");
    }
    for (const QJsonValue &value : responseArray(document, QStringLiteral("patientData"))) {
        const QString text
            = value.toObject().value(QStringLiteral("metadata")).toObject().value(jsonKey).toString();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}
