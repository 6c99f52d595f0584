// The demo care server against the real facade and order manager: a tablet configured with the
// demo store, logged in with each demo user (PIN, password, doctor), loading the 120 residents,
// opening a resident and an order page, and sending a page that then lies in the orders folder
// with exactly its ink; a page written again and sent coming back to the tablet with the sent ink
// and time, also from a restarted server; the supervisor's PIN opening a tablet locked down by
// wrong PINs, and its master-data record named for the web manager's login; the user guide.
// Besides, what the server refuses, how it takes a page sent twice, that the pages it makes up for
// today lie before the time it is made at (a page written then is the newest), the orders folder's
// numbering, and the changed pages each tablet's device report names; a request whose length is
// unsure stores nothing, and the forgotten-password mail is named by the user code, whatever
// address the client gave.
#include "cipher.h"
#include "democareserver.h"
#include "facadefixture.h"
#include "fakedevice.h"
#include "fakeloginclock.h"
#include "filebytes.h"
#include "filemanager.h"
#include "inkpoints.h"
#include "pagefilesmade.h"
#include "penevents.h"
#include "rawhttpclient.h"
#include "residentmodel.h"
#include "startup.h"
#include "testcertificates.h"
#include "tlsconfiguration.h"
#include "view.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

namespace {

const QString kOnline = QStringLiteral("Internet is Connected");
const QRect kPanel(0, 0, 1404, 1872);
// The headers every request of the tablet carries.
const QList<QByteArray> kDeviceHeaders
    = { "appver", "vertype", "appname", "ostype", "machinetime", "timezone", "machinecode", "macaddress" };

} // namespace

class TestDemoCareServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void configureAndLogIn_data();
    void configureAndLogIn();
    void residentsPagesAndAnOrder();
    void sentPageComesBack();
    void pagesReceivedTwice();
    void madeUpPagesOfTodayLieBeforeNow_data();
    void madeUpPagesOfTodayLieBeforeNow();
    void supervisorUnlocksLockDown();
    void userGuide();
    void refusals_data();
    void refusals();
    void orderFolderNumbering();
    void deviceReportsNameEachChangedPageOnce();
    void orderOfUnsureLengthIsRefused_data();
    void orderOfUnsureLengthIsRefused();
    void forgottenPasswordMailIsNamedByTheUserCode();

private:
    // Configures the tablet with the demo store, facility and the given unit, through the
    // calls the configuration page makes; ends when the users list has arrived.
    void configure(TabletAdapter *facade, const QString &unit);
    // Logs in with the login page's call and waits for the server's confirmation.
    void logIn(TabletAdapter *facade, const QString &user, const QString &password);
    // A tablet of the East Wing with nurse.anna logged in and all residents loaded.
    void startWithResidents(TabletAdapter *&facade);
    // With every header the tablet sends ("x" but the machine code given), those left out aside.
    QNetworkReply *rawRequest(const QByteArray &method, const QUrlQuery &query, const QUrlQuery &body,
        const QList<QByteArray> &leaveOut = {}, const QByteArray &machineCode = "x");
    // The answer to a POST of the action with the given body from that tablet; empty when none came.
    QJsonObject post(const QString &action, const QUrlQuery &body, const QByteArray &machineCode = "x");
    // The "responseData" of a GET of the action with the given items.
    QJsonObject fetch(const QString &action, const QList<QPair<QString, QString>> &items);
    // Writes a stroke with the pen on the page open for writing; the ink file's text after it.
    QString writeStroke(View &view, const QString &inkFile);

    TestCertificates m_authority { QStringLiteral("Demo Test CA") };
    QTemporaryDir m_caFolder;
    QTemporaryDir m_serverData;
    std::unique_ptr<DemoCareServer> m_server;
    // The lock page's clock of a test that lets waits pass; it outlives the fixture's facades.
    FakeLoginClock m_lockPageClock;
    std::unique_ptr<FacadeFixture> m_fixture;
    QNetworkAccessManager m_network;
};

void TestDemoCareServer::initTestCase()
{
    QVERIFY(m_authority.isValid());
    const QString ca = m_caFolder.filePath(QStringLiteral("ca.pem"));
    QVERIFY(m_authority.writeAuthorityPem(ca));
    qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(ca));
}

void TestDemoCareServer::init()
{
    QDir(m_serverData.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_serverData.path()));
    const TestCertificates::Identity identity
        = m_authority.issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    m_server = std::make_unique<DemoCareServer>(m_serverData.path());
    QVERIFY(m_server->startDemo(identity.certificate, identity.key));

    // What the run script leaves for a first start: the settings file with the address alone,
    // and a device whose network check gets through.
    m_fixture = std::make_unique<FacadeFixture>();
    const FakeDevice device(m_fixture->app);
    QVERIFY(device.install());
    device.answer(QStringLiteral("ping"), "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n");
    QDir().mkpath(m_fixture->app.filePath(QStringLiteral("conf")));
    QVERIFY(writeFileBytes(m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin")),
        "MOBILE_URL::" + m_server->url().toString().toUtf8() + '\n'));
}

void TestDemoCareServer::cleanup()
{
    m_fixture.reset();
    m_server.reset();
}

void TestDemoCareServer::configure(TabletAdapter *facade, const QString &unit)
{
    facade->setProperty("lastInternetDown", kOnline);
    QSignalSpy stores(facade, &TabletAdapter::storesChanged);
    QVERIFY(facade->validateMobileUrl());
    QTRY_COMPARE_WITH_TIMEOUT(facade->property("stores").toStringList(),
        QStringList { QStringLiteral("Vardeon Demo Pharmacy") }, 30000);

    facade->getFacilities_api(QStringLiteral("Vardeon Demo Pharmacy"));
    QTRY_COMPARE_WITH_TIMEOUT(facade->property("facilities").toStringList(),
        QStringList { QStringLiteral("Maple Court Care Home") }, 30000);
    facade->getunits_api(QStringLiteral("Maple Court Care Home"));
    QTRY_COMPARE_WITH_TIMEOUT(facade->property("units").toStringList(),
        (QStringList { QStringLiteral("East Wing"), QStringLiteral("West Wing") }), 30000);

    facade->configureDevice_api(
        QStringLiteral("Vardeon Demo Pharmacy"), QStringLiteral("Maple Court Care Home"), unit);
    QTRY_COMPARE_WITH_TIMEOUT(facade->property("users").toStringList(),
        (QStringList { QStringLiteral("nurse.anna"), QStringLiteral("nurse.ben"), QStringLiteral("dr.clark"),
            QStringLiteral("sup.dana") }),
        30000);
    QCOMPARE(FacadeFixture::setting(STORE_CODE), QStringLiteral("ST-DEMO"));
    QCOMPARE(FacadeFixture::setting(MACHINE_NO), QStringLiteral("DEMO-TAB-01"));
    QCOMPARE(facade->property("availablePrintersNames").toStringList(),
        QStringList { QStringLiteral("Nurses' station printer") });
}

void TestDemoCareServer::logIn(TabletAdapter *facade, const QString &user, const QString &password)
{
    QSignalSpy confirmed(facade, &TabletAdapter::passwordValidationSuccess);
    QVERIFY(facade->checkValidUser_api(user, password));
    QVERIFY(confirmed.wait(30000));
    QCOMPARE(confirmed.first().at(0).toBool(), true);
}

void TestDemoCareServer::configureAndLogIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("doctor");
    QTest::newRow("nurse with a PIN") << "nurse.anna"
                                      << "1234"
                                      << "1234" << false;
    QTest::newRow("nurse with a password") << "nurse.ben"
                                           << "Maple-Court1"
                                           << "5678" << false;
    QTest::newRow("doctor") << "dr.clark"
                            << "Doctor-Visit1"
                            << "2468" << true;
    QTest::newRow("supervisor") << "sup.dana"
                                << "Maple-Lead1"
                                << "8642" << false;
}

void TestDemoCareServer::configureAndLogIn()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, pin);
    QFETCH(bool, doctor);
    TabletAdapter *facade = m_fixture->start();
    configure(facade, QStringLiteral("West Wing"));
    QCOMPARE(FacadeFixture::setting(UNIT_CODE), QStringLiteral("U-WEST"));

    // A wrong password is refused on the tablet already.
    QVERIFY(!facade->checkValidUser_api(user, QStringLiteral("not-it")));
    logIn(facade, user, password);
    QCOMPARE(facade->property("userIsDoctor").toBool(), doctor);
    QCOMPARE(
        facade->property("profileInfo").toJsonObject().value(QStringLiteral("username")).toString(), user);

    // A fresh login ends on the lock page; the user's PIN (sent encrypted under this tablet's
    // key) opens it.
    facade->allowScreenLock();
    facade->lockScreen();
    QVERIFY(facade->property("screenLocked").toBool());
    facade->unlockScreen(QStringLiteral("9999"));
    QVERIFY(facade->property("screenLocked").toBool());
    facade->unlockScreen(pin);
    QVERIFY(!facade->property("screenLocked").toBool());
    QCOMPARE(facade->property("accessRoles").toJsonObject().value(QStringLiteral("PRESCRIPWRITE")).toString(),
        QStringLiteral("X"));
}

void TestDemoCareServer::startWithResidents(TabletAdapter *&facade)
{
    facade = m_fixture->start();
    m_fixture->orders()->setQueueIdleInterval(50);
    configure(facade, QStringLiteral("East Wing"));
    logIn(facade, QStringLiteral("nurse.anna"), QStringLiteral("1234"));

    // All 120 residents arrive, page after page.
    auto *residents = facade->property("residentModel").value<ResidentModel *>();
    QVERIFY(residents);
    QTRY_COMPARE_WITH_TIMEOUT(residents->rowCount(), DemoFixture::kResidentCount, 60000);
}

void TestDemoCareServer::residentsPagesAndAnOrder()
{
    TabletAdapter *facade = nullptr;
    startWithResidents(facade);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!facade->property("blankPaperPath").toString().isEmpty(), 20000);

    // A resident with allergies and order pages, as the server describes it.
    QString code;
    QJsonObject record;
    for (int i = 1; i <= DemoFixture::kResidentCount && code.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("RES-%1").arg(i, 4, 10, QLatin1Char('0'));
        record = m_server->fixture().resident(candidate);
        if (!record.value(QStringLiteral("allergyData")).toArray().isEmpty()
            && record.value(QStringLiteral("pageInfoData")).toArray().size() >= 2)
            code = candidate;
    }
    QVERIFY(!code.isEmpty());
    QSignalSpy ready(facade, &TabletAdapter::patientDeatilsReady);
    facade->getPatientDetails_api(code, High);
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 30000);
    QStringList allergies;
    for (const QJsonValue &a : record.value(QStringLiteral("allergyData")).toArray())
        allergies << a.toObject().value(QStringLiteral("allergy")).toString();
    QCOMPARE(facade->property("allergyList").toStringList(), allergies);
    const QJsonArray pages = facade->property("patientOrders").toJsonArray();
    QCOMPARE(pages.size(), record.value(QStringLiteral("pageInfoData")).toArray().size());
    QCOMPARE(
        facade->property("patientInfoObj").toJsonObject().value(QStringLiteral("patientName")).toString(),
        record.value(QStringLiteral("name")).toString());

    // One of its pages opens with the server's ink and history.
    QSignalSpy rendered(facade, &TabletAdapter::renderedImageReady);
    facade->getPatientOrderDetails_api(
        code, pages.at(0).toObject().value(QStringLiteral("page_info_code")).toString(), High);
    QTRY_VERIFY_WITH_TIMEOUT(!rendered.isEmpty(), 20000);
    QCOMPARE(facade->property("orderTransactionHistory").toJsonArray().size(), 1);

    // A new page for the resident, written with the pen and sent.
    QQmlEngine engine;
    View view(&engine, nullptr, kPanel);
    connectViewToFacade(view, *facade);
    view.setInkEnabled(true);
    facade->onBlankPrescriptionViewed();
    awaitPageFilesMade();
    const QDir pagesFolder(m_fixture->dataDir() + QStringLiteral("prescriptionOrders"));
    const QStringList working = pagesFolder.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    QCOMPARE(working.size(), 1);
    const QString ink = writeStroke(view, pagesFolder.filePath(working.first()));
    QVERIFY(!ink.isEmpty());

    QSignalSpy stored(m_server.get(), &DemoCareServer::orderStored);
    facade->toSendPrescriptionOrder(false, QStringLiteral("RX-V1"), QString(), QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 1, 20000);
    const QString folder
        = m_server->orders().path() + QStringLiteral("/%1").arg(stored.first().at(0).toInt());
    QCOMPARE(
        QString::fromUtf8(readFileBytes(folder + QStringLiteral("/ink.txt"))), InkPoints::uploadText(ink));
    const QJsonObject items
        = QJsonDocument::fromJson(readFileBytes(folder + QStringLiteral("/items.json"))).object();
    QCOMPARE(items.value(QStringLiteral("patient_code")).toString(), code);
    QCOMPARE(items.value(QStringLiteral("user_code")).toString(), QStringLiteral("USR-0001"));
    QCOMPARE(items.value(QStringLiteral("unit_code")).toString(), QStringLiteral("U-EAST"));
    QVERIFY(!items.contains(QStringLiteral("file_data")));

    // The server shows it as a new page of the resident, the newest, with the ink sent.
    const QJsonArray now = m_server->fixture().resident(code).value(QStringLiteral("pageInfoData")).toArray();
    QCOMPARE(now.size(), pages.size() + 1);
    const QString added = now.first().toObject().value(QStringLiteral("page_info_code")).toString();
    QVERIFY(!added.isEmpty() && !added.contains(QLatin1Char('/')));
    QCOMPARE(now.first().toObject().value(QStringLiteral("dt_last_used")).toString(),
        items.value(QStringLiteral("page_trn_dt")).toString());
    QCOMPARE(m_server->fixture().orderPage(added).value(QStringLiteral("file_data")).toString(),
        InkPoints::uploadText(ink));
}

QString TestDemoCareServer::writeStroke(View &view, const QString &inkFile)
{
    auto pen = [&view](QEvent::Type type, const QPoint &point) {
        QTabletEvent event = penTabletEvent(type, penGlobalFor(kPanel, point));
        view.event(&event);
    };
    pen(QEvent::TabletPress, QPoint(300, 600));
    for (int i = 1; i <= 25; ++i)
        pen(QEvent::TabletMove, QPoint(300 + 8 * i, 600 + (i % 5) * 6));
    pen(QEvent::TabletRelease, QPoint(500, 600));
    return QString::fromUtf8(readFileBytes(inkFile));
}

QJsonObject TestDemoCareServer::fetch(const QString &action, const QList<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), action);
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    std::unique_ptr<QNetworkReply> reply(rawRequest("GET", query, QUrlQuery()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10000))
        return {};
    return QJsonDocument::fromJson(reply->readAll())
        .object()
        .value(QStringLiteral("responseData"))
        .toObject();
}

void TestDemoCareServer::sentPageComesBack()
{
    TabletAdapter *facade = nullptr;
    startWithResidents(facade);
    if (QTest::currentTestFailed())
        return;

    // A resident's latest page, written some days ago, opened as its tile opens it.
    const QString code = QStringLiteral("RES-0002");
    QSignalSpy ready(facade, &TabletAdapter::patientDeatilsReady);
    facade->getPatientDetails_api(code, High);
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 30000);
    const QJsonObject shown = facade->property("patientOrders").toJsonArray().first().toObject();
    const QString page = shown.value(QStringLiteral("page_info_code")).toString();
    QVERIFY(
        shown.value(QStringLiteral("patient_date")).toString() < QDate::currentDate().toString(Qt::ISODate));
    QSignalSpy rendered(facade, &TabletAdapter::renderedImageReady);
    facade->getPatientOrderDetails_api(code, page, High);
    QTRY_VERIFY_WITH_TIMEOUT(!rendered.isEmpty(), 20000);
    const QString cached = m_fixture->dataDir() + QStringLiteral("forms/%1.jbin").arg(page);
    auto cachedPage = [&cached] {
        return FileManager::loadJson(cached, true)
            .object()
            .value(QStringLiteral("responseData"))
            .toObject()
            .value(QStringLiteral("patientMetadata"))
            .toArray()
            .first()
            .toObject();
    };
    const QString oldInk = cachedPage().value(QStringLiteral("file_data")).toString();
    QVERIFY(!oldInk.isEmpty());

    // Written and sent.
    QQmlEngine engine;
    View view(&engine, nullptr, kPanel);
    connectViewToFacade(view, *facade);
    view.setInkEnabled(true);
    facade->onSyncPrescriptionViewed(code, page, QString());
    awaitPageFilesMade();
    const QString ink
        = writeStroke(view, m_fixture->dataDir() + QStringLiteral("prescriptionOrders/%1.swbin").arg(page));
    QVERIFY(!ink.isEmpty());
    QSignalSpy stored(m_server.get(), &DemoCareServer::orderStored);
    facade->toSendPrescriptionOrder(false, QStringLiteral("RX-V1"), QString(), QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 1, 20000);
    const QString written
        = QJsonDocument::fromJson(readFileBytes(m_server->orders().path()
                                      + QStringLiteral("/%1/items.json").arg(stored.first().at(0).toInt())))
              .object()
              .value(QStringLiteral("page_trn_dt"))
              .toString();
    QVERIFY(written.startsWith(QDate::currentDate().toString(Qt::ISODate)));
    const QString both = oldInk + QLatin1Char(',') + InkPoints::uploadText(ink);

    // The tablet learns of the change from its next device report and fetches the page again:
    // opened again, it shows the old ink and the new.
    QTRY_COMPARE_WITH_TIMEOUT(cachedPage().value(QStringLiteral("file_data")).toString(), both, 30000);
    QCOMPARE(cachedPage().value(QStringLiteral("page_trn_data")).toArray().size(), 2);
    // Its tile carries the new time.
    QTRY_COMPARE_WITH_TIMEOUT(
        FileManager::loadJson(m_fixture->dataDir() + QStringLiteral("residents/%1.jbin").arg(code), true)
            .object()
            .value(QStringLiteral("pageInfoData"))
            .toArray()
            .first()
            .toObject()
            .value(QStringLiteral("dis_dt_last_used"))
            .toString(),
        written, 30000);

    // The binder list of the day lists it at its new time.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QJsonArray binder = fetch(QStringLiteral("getOrderListBinder"),
        { { QStringLiteral("start_date"), today }, { QStringLiteral("end_date"), today },
            { QStringLiteral("page"), QStringLiteral("1") },
            { QStringLiteral("limit"), QStringLiteral("100") } })
                                  .value(QStringLiteral("orderdata"))
                                  .toArray();
    QStringList listed;
    for (const QJsonValue &order : binder)
        if (order[QStringLiteral("page_info_code")].toString() == page)
            listed << order[QStringLiteral("dis_dt_last_used")].toString();
    QCOMPARE(listed, QStringList { written });

    // A restarted server still shows what it received.
    m_fixture.reset();
    m_server.reset();
    const TestCertificates::Identity identity
        = m_authority.issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    m_server = std::make_unique<DemoCareServer>(m_serverData.path());
    QVERIFY(m_server->startDemo(identity.certificate, identity.key));
    const QJsonObject again = fetch(QStringLiteral("getPatientOrderDetail"),
        { { QStringLiteral("patient_code"), code }, { QStringLiteral("page_info_code"), page } })
                                  .value(QStringLiteral("patientMetadata"))
                                  .toArray()
                                  .first()
                                  .toObject();
    QCOMPARE(again.value(QStringLiteral("file_data")).toString(), both);
    QCOMPARE(m_server->fixture()
                 .resident(code)
                 .value(QStringLiteral("pageInfoData"))
                 .toArray()
                 .first()[QStringLiteral("dt_last_used")]
                 .toString(),
        written);
}

void TestDemoCareServer::pagesReceivedTwice()
{
    // A page may arrive twice (a lost reply, a resend): its ink is added once, and a new page
    // stays one page.
    const QDateTime at(QDate(2026, 3, 10), QTime(15, 0));
    DemoFixture data(at, QUrl(QStringLiteral("https://127.0.0.1:1/")));
    const QString resident = QStringLiteral("RES-0002");
    const int pagesBefore = data.resident(resident).value(QStringLiteral("pageInfoData")).toArray().size();
    auto ink = [&data](const QString &page) {
        return data.orderPage(page).value(QStringLiteral("file_data")).toString();
    };
    QJsonObject sent { { QStringLiteral("page_info_code"), QStringLiteral("PG-0002-1") },
        { QStringLiteral("patient_code"), resident },
        { QStringLiteral("paper_type_code"), QStringLiteral("RX") },
        { QStringLiteral("user_code"), QStringLiteral("USR-0002") },
        { QStringLiteral("page_trn_dt"), QStringLiteral("2026-03-10 14:30:00") } };
    const QString drawn = ink(QStringLiteral("PG-0002-1"));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(
            data.receivePage(sent, QStringLiteral("1 2,3 4"), at).pageInfoCode, QStringLiteral("PG-0002-1"));
    QCOMPARE(ink(QStringLiteral("PG-0002-1")), drawn + QStringLiteral(",1 2,3 4"));
    const QJsonArray history
        = data.orderPage(QStringLiteral("PG-0002-1")).value(QStringLiteral("page_trn_data")).toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.at(1)[QStringLiteral("username")].toString(), QStringLiteral("Ben Okafor"));

    sent.insert(QStringLiteral("page_info_code"),
        QStringLiteral("/x/prescriptionOrders/RES-0002_RX20260310143000.sbin"));
    const QString added = data.receivePage(sent, QStringLiteral("5 6,7 8"), at).pageInfoCode;
    QCOMPARE(data.receivePage(sent, QStringLiteral("5 6,7 8"), at).pageInfoCode, added);
    QCOMPARE(ink(added), QStringLiteral("5 6,7 8"));
    QCOMPARE(data.resident(resident).value(QStringLiteral("pageInfoData")).toArray().size(), pagesBefore + 1);

    // Kept as files only: a new page of an unknown resident, a page of a new admission book.
    sent.insert(QStringLiteral("patient_code"), QStringLiteral("RES-9999"));
    sent.insert(QStringLiteral("page_info_code"),
        QStringLiteral("/x/prescriptionOrders/RES-9999_RX20260310143000.sbin"));
    QVERIFY(data.receivePage(sent, QStringLiteral("1 1,2 2"), at).pageInfoCode.isEmpty());
    const QJsonObject book { { QStringLiteral("page_info_code"), QString() },
        { QStringLiteral("paper_type_code"), QStringLiteral("AD1") },
        { QStringLiteral("book_no"), QStringLiteral("20260310143000000") } };
    QVERIFY(data.receivePage(book, QStringLiteral("1 1,2 2"), at).pageInfoCode.isEmpty());
}

void TestDemoCareServer::madeUpPagesOfTodayLieBeforeNow_data()
{
    QTest::addColumn<QTime>("time");
    QTest::newRow("before seven") << QTime(5, 40);
    QTest::newRow("morning") << QTime(8, 15);
    QTest::newRow("midday") << QTime(12, 0);
    QTest::newRow("evening") << QTime(18, 15);
}

void TestDemoCareServer::madeUpPagesOfTodayLieBeforeNow()
{
    // The data made at that time of day: every page it makes up for today was written before
    // then, so a page written then is the newest of its resident and of the day's binder, with
    // its own time.
    QFETCH(QTime, time);
    const QDate today(2026, 3, 10);
    const QDateTime now(today, time);
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    DemoFixture data(now, QUrl(QStringLiteral("https://127.0.0.1:1/")));
    const QJsonArray ofToday = data.viewer(today, today);
    QString page;
    QString resident;
    for (const QJsonValue &order : ofToday) {
        const QString used = order[QStringLiteral("dt_last_used")].toString();
        QVERIFY2(used < nowText,
            qPrintable(order[QStringLiteral("page_info_code")].toString() + QStringLiteral(" at ") + used));
        if (page.isEmpty()
            && order[QStringLiteral("group_template_code")].toString() == QLatin1String("PRESCRIPTION")) {
            page = order[QStringLiteral("page_info_code")].toString();
            resident = order[QStringLiteral("patient_code")].toString();
        }
    }
    QVERIFY(!page.isEmpty());

    const QJsonObject sent { { QStringLiteral("page_info_code"), page },
        { QStringLiteral("patient_code"), resident },
        { QStringLiteral("paper_type_code"), QStringLiteral("RX") },
        { QStringLiteral("user_code"), QStringLiteral("USR-0001") },
        { QStringLiteral("page_trn_dt"), nowText } };
    QCOMPARE(data.receivePage(sent, QStringLiteral("1 2,3 4"), now).pageInfoCode, page);
    const QJsonObject newest
        = data.resident(resident).value(QStringLiteral("pageInfoData")).toArray().first().toObject();
    QCOMPARE(newest.value(QStringLiteral("page_info_code")).toString(), page);
    QCOMPARE(newest.value(QStringLiteral("dt_last_used")).toString(), nowText);
    const QJsonObject binder = data.prescriptionBinder(today, today, 1, 50).first().toObject();
    QCOMPARE(binder.value(QStringLiteral("page_info_code")).toString(), page);
    QCOMPARE(binder.value(QStringLiteral("dt_last_used")).toString(), nowText);
}

void TestDemoCareServer::supervisorUnlocksLockDown()
{
    // The lock page's clock: each PIN is tried after the wait that the failures before it earned.
    FakeLoginClock &clock = m_lockPageClock;
    clock = FakeLoginClock();
    m_fixture->loginClock = &clock;
    const auto afterTheWait = [&clock] { clock.pass(qint64(3600) * 1000); };
    TabletAdapter *facade = m_fixture->start();
    configure(facade, QStringLiteral("East Wing"));
    logIn(facade, QStringLiteral("nurse.anna"), QStringLiteral("1234"));
    facade->allowScreenLock();

    // The master data as the web manager's login reads it: each record's role name with its PIN,
    // both under the device's key. The supervisor logs in there under the role's name.
    const QString uuid = FacadeFixture::setting(UUID_CODE);
    const QString mac = FacadeFixture::setting(WIFI_MAC_ADDRESS);
    const auto decrypted = [&uuid, &mac](const QByteArray &text) {
        const QByteArray plain = Cipher::data_double_decrypt(uuid, mac, text);
        return plain.left(plain.indexOf('\0') < 0 ? plain.size() : plain.indexOf('\0'));
    };
    QStringList webLogins;
    for (const QJsonValue &record : QJsonDocument::fromJson(
             decrypted(readFileBytes(m_fixture->dataDir() + QStringLiteral("MasterData.bin"))))
                                        .array())
        webLogins << record[QStringLiteral("role_name")].toString() + QLatin1Char(':')
                + QString::fromUtf8(decrypted(record[QStringLiteral("pin")].toString().toUtf8()));
    QCOMPARE(webLogins, QStringList { QStringLiteral("Supervisor:8642") });

    // Twice, the second time after a device report rewrote the master data.
    for (int round = 1; round <= 2; ++round) {
        facade->lockScreen();
        QVERIFY(facade->property("screenLocked").toBool());
        for (int wrong = 0; wrong < 3; ++wrong) {
            afterTheWait();
            facade->unlockScreen(QStringLiteral("0000"));
        }
        afterTheWait();
        facade->unlockScreen(QStringLiteral("1234"));
        QVERIFY2(
            facade->property("screenLocked").toBool(), "the nurse's own PIN opened a locked-down tablet");
        afterTheWait();
        facade->unlockScreen(QStringLiteral("8642"));
        QVERIFY2(!facade->property("screenLocked").toBool(), "the supervisor's PIN did not open it");
        QCOMPARE(FacadeFixture::setting(RESET_PASSCODE_ROLE), QStringLiteral("DON"));
        // The device report that the unlock queued names the supervisor; its reply clears the name.
        QTRY_COMPARE_WITH_TIMEOUT(FacadeFixture::setting(RESET_PASSCODE_ROLE), QString(), 30000);
    }
    // Still the nurse's session, now with the supervisor's role group.
    QCOMPARE(FacadeFixture::setting(USER_NAME), QStringLiteral("nurse.anna"));
    QCOMPARE(FacadeFixture::setting(ROLE_GROUP_CODE), QStringLiteral("SUPERVISOR"));
    QCOMPARE(facade->property("accessRoles").toJsonObject().value(QStringLiteral("PRESCRIPWRITE")).toString(),
        QStringLiteral("X"));
}

void TestDemoCareServer::userGuide()
{
    TabletAdapter *facade = m_fixture->start();
    configure(facade, QStringLiteral("East Wing"));
    logIn(facade, QStringLiteral("nurse.anna"), QStringLiteral("1234"));
    // What the main window's arrival asks for (without the loading page's wait).
    facade->prepareAuxilaryData();

    // The help page shows the last entry first: it is the guide's first page.
    QTRY_COMPARE_WITH_TIMEOUT(facade->property("userGuide").toJsonArray().size(), 4, 30000);
    const QJsonArray guide = facade->property("userGuide").toJsonArray();
    for (int i = 0; i < guide.size(); ++i) {
        const QString document = guide.at(i).toObject().value(QStringLiteral("user_guide_doc")).toString();
        QCOMPARE(document, QStringLiteral("UserGuide/guide-page%1.png").arg(guide.size() - i));
        const QString file = m_fixture->dataDir() + document;
        QTRY_VERIFY_WITH_TIMEOUT(QImage(file).size() == QSize(1000, 1300), 30000);
    }
}

QJsonObject TestDemoCareServer::post(
    const QString &action, const QUrlQuery &body, const QByteArray &machineCode)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), action);
    std::unique_ptr<QNetworkReply> reply(rawRequest("POST", query, body, {}, machineCode));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        return QJsonObject();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

QNetworkReply *TestDemoCareServer::rawRequest(const QByteArray &method, const QUrlQuery &query,
    const QUrlQuery &body, const QList<QByteArray> &leaveOut, const QByteArray &machineCode)
{
    QUrl url = m_server->url();
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setSslConfiguration(TlsConfiguration::forServer());
    for (const QByteArray &header : kDeviceHeaders)
        if (!leaveOut.contains(header))
            request.setRawHeader(header, header == "machinecode" ? machineCode : QByteArray("x"));
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return m_network.sendCustomRequest(request, method, body.toString(QUrl::FullyEncoded).toUtf8());
}

void TestDemoCareServer::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("leaveOut");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("success");
    QTest::newRow("right password") << QByteArray("POST") << "loginUser"
                                    << "username=nurse.ben&password=Maple-Court1" << QByteArray() << 200
                                    << "yes";
    QTest::newRow("PIN as the password")
        << QByteArray("POST") << "loginUser"
        << "username=nurse.anna&password=1234" << QByteArray() << 200 << "yes";
    QTest::newRow("wrong password") << QByteArray("POST") << "loginUser"
                                    << "username=nurse.ben&password=5678x" << QByteArray() << 200 << "no";
    QTest::newRow("another user's PIN") << QByteArray("POST") << "loginUser"
                                        << "username=nurse.ben&password=1234" << QByteArray() << 200 << "no";
    QTest::newRow("unknown user") << QByteArray("POST") << "loginUser"
                                  << "username=mallory&password=1234" << QByteArray() << 200 << "no";
    QTest::newRow("unknown unit") << QByteArray("POST") << "configureDevice"
                                  << "store_code=ST-DEMO&facility_code=FAC-MAPLE&unit_code=U-NORTH"
                                  << QByteArray() << 200 << "no";
    QTest::newRow("login as a GET") << QByteArray("GET") << "loginUser"
                                    << "" << QByteArray() << 405 << "";
    QTest::newRow("stores as a POST") << QByteArray("POST") << "getDrpStores"
                                      << "" << QByteArray() << 405 << "";
    QTest::newRow("no device identity") << QByteArray("GET") << "getDrpStores"
                                        << "" << QByteArray("machinecode") << 400 << "";
    QTest::newRow("unknown action") << QByteArray("GET") << "dropAllResidents"
                                    << "" << QByteArray() << 200 << "no";
}

void TestDemoCareServer::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, action);
    QFETCH(QString, body);
    QFETCH(QByteArray, leaveOut);
    QFETCH(int, status);
    QFETCH(QString, success);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), action);
    std::unique_ptr<QNetworkReply> reply(rawRequest(method, query, QUrlQuery(body),
        leaveOut.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { leaveOut }));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (!success.isEmpty())
        QCOMPARE(answer.value(QStringLiteral("success")).toString(), success);
}

void TestDemoCareServer::orderFolderNumbering()
{
    QTemporaryDir folder;
    const OrderFolder::Items order = { { QStringLiteral("page_info_code"), QStringLiteral("P1.sbin") },
        { QStringLiteral("file_data"), QStringLiteral("1 2,3 4") } };
    {
        OrderFolder orders(folder.path());
        QCOMPARE(orders.store(order), 1);
        QCOMPARE(orders.store(order), 2);
    }
    // A restarted server goes on after the highest number, also past a gap.
    QVERIFY(QDir(folder.path()).rename(QStringLiteral("2"), QStringLiteral("7")));
    OrderFolder again(folder.path());
    QCOMPARE(again.store(order), 8);
    QCOMPARE(again.count(), 3);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList { QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("8") }));
    QCOMPARE(readFileBytes(folder.filePath(QStringLiteral("8/ink.txt"))), QByteArray("1 2,3 4"));
}

// A tablet's device report names the pages changed since that tablet's last report: each change
// once to every tablet, whenever that tablet reports next.
void TestDemoCareServer::deviceReportsNameEachChangedPageOnce()
{
    auto send = [this](const QString &page) {
        QUrlQuery order;
        order.setQueryItems({ { QStringLiteral("page_info_code"), page },
            { QStringLiteral("patient_code"), QStringLiteral("RES-0002") },
            { QStringLiteral("paper_type_code"), QStringLiteral("RX") },
            { QStringLiteral("user_code"), QStringLiteral("USR-0002") },
            { QStringLiteral("file_data"), QStringLiteral("1 2,3 4") } });
        return post(QStringLiteral("createOrder"), order, "TAB-A")
            .value(QStringLiteral("success"))
            .toString();
    };
    auto report = [this](const QByteArray &machine) {
        QStringList pages;
        const QJsonObject plan = post(QStringLiteral("unitHealthStatus"), QUrlQuery(), machine);
        for (const QJsonValue &change :
            plan[QStringLiteral("responseData")][QStringLiteral("orderData")].toArray())
            pages << change[QStringLiteral("page_info_code")].toString();
        return pages;
    };
    const QString first = QStringLiteral("PG-0002-1");
    const QString second = QStringLiteral("PG-0002-2");

    QCOMPARE(report("TAB-A"), QStringList());
    QCOMPARE(send(first), QStringLiteral("yes"));
    QCOMPARE(report("TAB-A"), QStringList { first });
    QCOMPARE(report("TAB-A"), QStringList());
    QCOMPARE(send(second), QStringLiteral("yes"));
    QCOMPARE(report("TAB-A"), QStringList { second });
    QCOMPARE(report("TAB-B"), (QStringList { first, second }));
    QCOMPARE(report("TAB-B"), QStringList());
    QCOMPARE(report("TAB-A"), QStringList());
}

void TestDemoCareServer::orderOfUnsureLengthIsRefused_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::newRow("negative") << QByteArray("-1000");
    QTest::newRow("past 32 bits") << QByteArray("2147483648");
}

// An order whose Content-Length is no plain length within the limit is answered 400, and
// nothing is stored, once or over and over.
void TestDemoCareServer::orderOfUnsureLengthIsRefused()
{
    QFETCH(QByteArray, length);
    QSignalSpy stored(m_server.get(), &DemoCareServer::orderStored);
    QByteArray request = "POST /api/index.php?action=createOrder HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + length + "\r\n";
    for (const QByteArray &header : kDeviceHeaders)
        request += header + ": x\r\n";
    request += "\r\npage_info_code=P1.sbin&file_data=1 2,3 4";
    const RawHttpReply reply = rawHttpExchangeWhileServing(m_server->port(), request, 10000,
        QSslCertificate::fromPath(m_caFolder.filePath(QStringLiteral("ca.pem"))));
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 400);
    QCOMPARE(stored.count(), 0);
    QCOMPARE(m_server->orders().count(), 0);
    QVERIFY(QDir(m_server->orders().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Anyone may set a user's e-mail address (updateUser needs no login): the one-time code's mail
// file is named by the user's code, never by that text, and the code in it still works.
void TestDemoCareServer::forgottenPasswordMailIsNamedByTheUserCode()
{
    const QString address = QStringLiteral("../../escaped-mail");
    const QString outside
        = m_serverData.filePath(QStringLiteral("outbox/") + address + QStringLiteral(".txt"));
    const auto removeOutside = qScopeGuard([&outside] { QFile::remove(outside); });
    const auto success = [this](const QString &action, const QString &body) {
        return post(action, QUrlQuery(body)).value(QStringLiteral("success")).toString();
    };
    QCOMPARE(success(QStringLiteral("updateUser"),
                 QStringLiteral("user_code=USR-0002&name=Ben&phone=1&user_email=") + address),
        QStringLiteral("yes"));
    QCOMPARE(success(QStringLiteral("forgotUserPassword"), QStringLiteral("user_email=") + address),
        QStringLiteral("yes"));

    QVERIFY2(!QFile::exists(outside), qPrintable(QDir::cleanPath(outside)));
    QCOMPARE(QDir(m_serverData.filePath(QStringLiteral("outbox"))).entryList(QDir::Files),
        QStringList { QStringLiteral("USR-0002.txt") });
    const QByteArray mail = readFileBytes(m_serverData.filePath(QStringLiteral("outbox/USR-0002.txt")));
    QVERIFY(mail.startsWith("To: " + address.toUtf8() + '\n'));
    const QByteArray code = mail.trimmed().split('\n').last();
    QCOMPARE(code.size(), 6);
    QCOMPARE(
        success(QStringLiteral("checkOTP"),
            QStringLiteral("user_email=") + address + QStringLiteral("&otp=") + QString::fromLatin1(code)),
        QStringLiteral("yes"));
}

QTEST_MAIN(TestDemoCareServer)
#include "tst_democareserver.moc"
