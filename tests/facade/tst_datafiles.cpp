// The data folder's files as written by the care server's replies through the real facade and
// stand-in server, and read by the parts that use them: the configuration's master PINs, access
// levels and support contacts and the users reply's records by the login and lock checks (also
// while their writes still wait for the pool); the binders' pages by the binder lists.
#include "admissionmodel.h"
#include "engineprobe.h"
#include "facadefixture.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filemanager.h"
#include "filewrites.h"
#include "heldpool.h"
#include "prescriptionmodel.h"
#include "session.h"
#include "sessionfiles.h"
#include "viewermodel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace SessionFiles;
using Response = FakeCareServer::Response;

namespace {

// apiResponseReceived carries the process name as its third argument. This returns true if any
// recorded emission names the given process.
bool replied(const QSignalSpy &replies, const QString &process)
{
    return std::any_of(replies.begin(), replies.end(),
        [&process](const QList<QVariant> &reply) { return reply.at(2).toString() == process; });
}

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void configurationAndUsersServeTheChecks_data();
    void configurationAndUsersServeTheChecks();
    void serverPageInkIsOnTheDiskForTheOrderManager_data();
    void serverPageInkIsOnTheDiskForTheOrderManager();
    void binderRepliesFillTheBinders_data();
    void binderRepliesFillTheBinders();

private:
    // Starts the facade as if the connection had already been announced, using the same text the
    // cloud state test records on connection.
    TabletAdapter *start();

    std::unique_ptr<FacadeFixture> m_fixture;
    std::unique_ptr<FakeCareServer> m_server;
};

void TestDataFiles::init()
{
    // The fixture comes first, and the server must start before its url is written into the
    // configuration.
    m_fixture = std::make_unique<FacadeFixture>();
    m_server = std::make_unique<FakeCareServer>();
    QVERIFY(m_server->start());
    // Calls no test answers stay unanswered: the device report's reply, for one, would store its
    // own master data.
    m_server->setDefaultResponse(Response::hanging());
    QDir().mkpath(m_fixture->app.filePath(QStringLiteral("conf")));
    // The plain KEY::value lines point MOBILE_URL at the local server, so every call the facade
    // makes reaches it.
    QVERIFY(writeFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + m_server->url().toString().toUtf8()
            + "\nUUID_CODE::4f1c2a7e-files\nWIFI_MAC_ADDRESS::02:00:00:00:00:07\nSTORE_CODE::S1\n"
              "FACILITY_CODE::F1\nUNIT_CODE::U1\nMACHINE_NO::M-17\n"));
}

void TestDataFiles::cleanup()
{
    // The fixture is reset before the server so that the facade is gone before the server it talks
    // to.
    m_fixture.reset();
    m_server.reset();
}

TabletAdapter *TestDataFiles::start()
{
    TabletAdapter *facade = m_fixture->start();
    facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
    return facade;
}

// The files are written on the pool, never on the GUI thread: until they are, the login's and the
// lock's checks read them from memory; then the disk holds them as the checks read them.
void TestDataFiles::configurationAndUsersServeTheChecks_data()
{
    // When true, the file-write threads are held, so every write waits until the pool is released.
    QTest::addColumn<bool>("poolHeld");
    QTest::newRow("written") << false;
    QTest::newRow("still to be written") << true;
}

void TestDataFiles::configurationAndUsersServeTheChecks()
{
    QFETCH(bool, poolHeld);
    TabletAdapter *f = start();
    // The NURSE role is given permission "Y" for SETTINGWIFI.
    const QJsonArray access { QJsonObject { { QStringLiteral("role_group_code"), QStringLiteral("NURSE") },
        { QStringLiteral("feature_list"),
            QJsonArray { QJsonObject { { QStringLiteral("feature_code"), QStringLiteral("SETTINGWIFI") },
                { QStringLiteral("permission"), QStringLiteral("Y") } } } } } };
    // Two support contacts, which are expected back in this order in the support message.
    const QJsonArray contacts { QJsonObject { { QStringLiteral("system_param_desc"), QStringLiteral("Desk") },
                                    { QStringLiteral("system_param_value"), QStringLiteral("555-0101") } },
        QJsonObject { { QStringLiteral("system_param_desc"), QStringLiteral("Night") },
            { QStringLiteral("system_param_value"), QStringLiteral("555-0199") } } };
    // The configuration reply carries one master PIN for SUPPORT/SUPP, the access levels and the
    // contacts. The other lists are empty.
    m_server->setResponse(QStringLiteral("configureDevice"),
        Response::accepted(QJsonObject { { QStringLiteral("masterData"),
                                             masterPinsText({ { QStringLiteral("SUPPORT"),
                                                 QStringLiteral("SUPP"), QStringLiteral("8642") } }) },
            { QStringLiteral("accessData"), access }, { QStringLiteral("systemSupportData"), contacts },
            { QStringLiteral("appData"), QJsonArray() }, { QStringLiteral("machineData"), QJsonArray() },
            { QStringLiteral("printServiceData"), QJsonArray() } }));
    // The users reply holds a single user, ada, with user code U7, a PIN and a password hash.
    m_server->setResponse(QStringLiteral("getAllUser"),
        Response::accepted(QJsonObject { { QStringLiteral("userData"),
            QJsonArray { user(QStringLiteral("ada"), QStringLiteral("U7"), QStringLiteral("NURSE"),
                QStringLiteral("NUR"), QStringLiteral("1357"),
                passwordHash(QStringLiteral("secret"))) } } }));
    // Maps from names to codes, filled directly through EngineProbe before configureDevice_api is
    // called with the names.
    EngineProbe::storeCodes(*f).insert(QStringLiteral("Store"), QStringLiteral("S1"));
    EngineProbe::facilityCodes(*f).insert(QStringLiteral("Home"), QStringLiteral("F1"));
    EngineProbe::unitCodes(*f).insert(QStringLiteral("North"), QStringLiteral("U9"));
    QSignalSpy replies(f, &TabletAdapter::apiResponseReceived);

    std::unique_ptr<HeldPool> pool;
    if (poolHeld)
        pool = std::make_unique<HeldPool>(FileWrites::threads());
    // An accepted configuration asks for the users next.
    f->configureDevice_api(QStringLiteral("Store"), QStringLiteral("Home"), QStringLiteral("North"));
    // The users reply can arrive only after the configuration is accepted, so waiting for it
    // covers both replies.
    QTRY_VERIFY_WITH_TIMEOUT(replied(replies, QStringLiteral("USERS")), 20000);
    QVERIFY(replied(replies, QStringLiteral("CONFIGURE_DEVICE")));
    const QStringList files { QStringLiteral("MasterData.bin"), QStringLiteral("menuAccess.jbin"),
        QStringLiteral("SystemSupportData.jbin"), QStringLiteral("users.jbin") };
    // While the pool is held none of the four files may exist, which shows they are not written on
    // the GUI thread.
    if (poolHeld) {
        for (const QString &file : files)
            QVERIFY2(!QFile::exists(m_fixture->dataDir() + file),
                qPrintable(file + QStringLiteral(" written on the GUI thread")));
    }

    // The facade's own checks; then, once everything is written, the files as the disk holds them.
    const auto checksPass = [](const Session &session) {
        QString roleGroup;
        QString roleCode;
        QVERIFY(session.checkMasterPin(QStringLiteral("8642"), &roleGroup, &roleCode));
        QCOMPARE(roleGroup, QStringLiteral("SUPPORT"));
        QCOMPARE(roleCode, QStringLiteral("SUPP"));
        QCOMPARE(session.accessRoles(QStringLiteral("NURSE")).value(QStringLiteral("SETTINGWIFI")).toString(),
            QStringLiteral("Y"));
        // The contacts are listed as "desc : value" lines joined by newlines.
        const QString locked = session.supportMessage(3, QString());
        QVERIFY2(locked.contains(QStringLiteral("Desk : 555-0101\nNight : 555-0199")), qPrintable(locked));
        QCOMPARE(session.userRecord(QStringLiteral("ada")).value(QStringLiteral("user_code")).toString(),
            QStringLiteral("U7"));
        QJsonObject record;
        QVERIFY(session.checkOwnSecret(QStringLiteral("ada"), QStringLiteral("1357"), &record));
    };
    // The same checks run twice: first against the facade's in-memory cache folder and master-data
    // file, later against the disk alone. A QVERIFY inside the lambda only returns from the
    // lambda, so the failure is checked here.
    checksPass(Session(f->cacheFolder(), f->masterDataFile()));
    if (QTest::currentTestFailed())
        return;
    QString group;
    QString code;
    // The facade's own entry points must see the same PIN and user record.
    QVERIFY(f->masterPinCodeValidate(group, code, QStringLiteral("8642")));
    QCOMPARE(f->getCurrentUserInfoObject(QStringLiteral("ada")).value(QStringLiteral("user_code")).toString(),
        QStringLiteral("U7"));

    // Releasing the pool lets the held writes run. flush is called next, and the files must then
    // be on the disk.
    if (pool)
        pool->release();
    f->cacheFolder().flush();
    for (const QString &file : files)
        QVERIFY2(QFile::exists(m_fixture->dataDir() + file), qPrintable(file));
    // This Session is given only the data folder, so everything it checks comes from the disk.
    checksPass(Session(m_fixture->dataDir()));
}

// The order manager joins a server page's ink with the ink written over it from the page's cache
// file on the disk: sending or printing such a page finds the file there although its write
// still waits for the pool.
void TestDataFiles::serverPageInkIsOnTheDiskForTheOrderManager_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Save & Send") << "send";
    QTest::newRow("print") << "print";
}

void TestDataFiles::serverPageInkIsOnTheDiskForTheOrderManager()
{
    QFETCH(QString, action);
    TabletAdapter *f = start();
    // The page reply carries its ink as file_data inside patientMetadata.
    const QJsonObject page { { QStringLiteral("patientMetadata"),
        QJsonArray { QJsonObject { { QStringLiteral("file_data"), QStringLiteral("1 2,3 4") } } } } };
    m_server->setResponse(QStringLiteral("getPatientOrderDetail"), Response::accepted(page));
    const QString file = m_fixture->dataDir() + QStringLiteral("forms/PG-7.jbin");

    // Held for the whole test, so the page's cache write can only happen through the send or print
    // path.
    HeldPool pool(FileWrites::threads());
    QSignalSpy replies(f, &TabletAdapter::apiResponseReceived);
    f->getPatientOrderDetails_api(QStringLiteral("P1"), QStringLiteral("PG-7"), TotalSync);
    QTRY_VERIFY_WITH_TIMEOUT(replied(replies, QStringLiteral("PATIENT_ORDER_DETAILS_PRESCRIPTION")), 20000);
    // The reply has arrived, yet the cache file is not written while the pool is held.
    QVERIFY2(!QFile::exists(file), "written on the GUI thread");

    if (action == QLatin1String("send"))
        f->toSendPrescriptionOrder(false, QStringLiteral("V1"), QString(), QStringLiteral("PG-7"), QString());
    else
        f->prepareCurrentPrescriptionPageForPrint(
            QStringLiteral("V1"), QString(), QStringLiteral("PG-7"), QString());
    // Sending or printing is expected to put the cache file on the disk even though the pool is
    // still held.
    QVERIFY(QFile::exists(file));
    // The file holds the reply's data under responseData.
    QCOMPARE(
        FileManager::loadJson(file, true).object().value(QStringLiteral("responseData")).toObject(), page);
    pool.release();
}

// Each binder's first page, asked for by the page that shows it, is what the binder then lists.
void TestDataFiles::binderRepliesFillTheBinders_data()
{
    QTest::addColumn<QString>("binder");
    QTest::addColumn<QString>("action");
    QTest::newRow("prescriptions") << "prescriptions"
                                   << "getOrderListBinder";
    QTest::newRow("admissions") << "admissions"
                                << "getOrderListByBook";
    QTest::newRow("viewer") << "viewer"
                            << "getViewerBinder";
}

void TestDataFiles::binderRepliesFillTheBinders()
{
    QFETCH(QString, binder);
    QFETCH(QString, action);
    TabletAdapter *f = start();
    // One order whose metadata string carries the patient name and page_no "1".
    const QJsonObject order { { QStringLiteral("page_info_code"), QStringLiteral("PG-41") },
        { QStringLiteral("patient_code"), QStringLiteral("P1") },
        { QStringLiteral("book_no"), QStringLiteral("B7") },
        { QStringLiteral("metadata"), QStringLiteral("{ \"patient_name\": \"Ada\", \"page_no\": \"1\" }") },
        { QStringLiteral("is_status"), QStringLiteral("1") } };
    // A binder reply: the orders under orderdata together with a total count.
    m_server->setResponse(action,
        Response::accepted(QJsonObject { { QStringLiteral("orderdata"), QJsonArray { order } },
            { QStringLiteral("count"), QStringLiteral("1") } }));

    // Each model is fetched through its Qt property, and each list call asks for the binder's
    // first page.
    QAbstractItemModel *model = nullptr;
    if (binder == QLatin1String("prescriptions")) {
        model = f->property("binderPrescriptionModel").value<PrescriptionModel *>();
        f->getBinderPrescriptionsList_api();
    } else if (binder == QLatin1String("admissions")) {
        model = f->property("binderAdmissionModel").value<AdmissionModel *>();
        f->getBinderAdmissionList_api();
    } else {
        model = f->property("binderViewerModel").value<ViewerModel *>();
        f->getBinderViewerList_api();
    }
    QVERIFY(model);
    // The reply fills the model with exactly one row.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 20000);
    // The first page is requested only once.
    QCOMPARE(m_server->requestsFor(action).size(), 1);
}

QTEST_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
