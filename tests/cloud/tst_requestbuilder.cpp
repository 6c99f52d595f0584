// The request of a queued call, built from the item and the values handed to the builder alone:
// method, URL path and query, headers in order, form body, the device report's tag. (The time-outs
// and the items that send nothing are checked through the engine in tst_requesttable.)
#include "requestbuilder.h"

#include "rmusersettings.h"
#include "tempappdir.h"

#include <QDate>
#include <QMap>
#include <QTest>

namespace {

// Header name that a row's form column puts at the front of the expected raw header list, ahead of
// the identity headers.
const QByteArray kForm = QByteArrayLiteral("Content-Type");
// The identity headers in the order the test expects them. The whole list is compared, so adding,
// dropping or reordering one header fails every row.
const QList<QByteArray> kIdentity
    = { "appver", "vertype", "appname", "ostype", "machinetime", "timezone", "machinecode", "macaddress" };

// Gives the date daysAgo days before today in DATE_FORMAT, so the viewer row's expected dates
// follow the clock; for example, date(5) and date(0) give the start and end of its window.
QString date(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(DATE_FORMAT);
}

} // namespace

// Checks RequestBuilder::build on one queued item at a time, using a fixed RequestContext and a
// temporary application directory that lives as long as the test object.
class TstRequestBuilder : public QObject
{
    Q_OBJECT

private:
    // The builder's own lookups: a few settings and statistics, and the host's answers.
    RequestContext context() const
    {
        // Settings answered through the context's lookup. The space in "S 1" and the ampersand in
        // "F&1" come back as %20 and %26 in the expected queries, and uuid-ctx differs from the
        // store's uuid-1, so the body's source can be told apart from the headers'.
        const QMap<SettingsKeys, QString> settings = { { STORE_CODE, QStringLiteral("S 1") },
            { FACILITY_CODE, QStringLiteral("F&1") }, { UNIT_CODE, QStringLiteral("U1") },
            { USER_CODE, QStringLiteral("US1") }, { ROLE_TYPE, QStringLiteral("RT") },
            { UUID_CODE, QStringLiteral("uuid-ctx") }, { WIFI_MAC_ADDRESS, QStringLiteral("mac-ctx") },
            { RESET_PASSCODE_ROLE, QStringLiteral("ADM") } };
        RequestContext c;
        c.appVersion = QStringLiteral("9.9 T");
        c.appVersionType = QStringLiteral("T");
        c.profileInfo = QJsonObject { { QStringLiteral("user_email"), QStringLiteral("a@x.org") },
            { QStringLiteral("name"), QStringLiteral("Ann") },
            { QStringLiteral("phone"), QStringLiteral("555") } };
        // The plus, the at sign and the space in these values show up as %2B, %40 and %20 in the
        // one-time code row's body.
        c.resetEmail = QStringLiteral("r+1@x.org");
        c.resetCode = QStringLiteral("12 34");
        c.setting = [settings](SettingsKeys key) { return settings.value(key); };
        // Every statistic lookup returns an empty string.
        c.statistic = [](StatisticsKeys) { return QString(); };
        c.lockStatus = [] { return QStringLiteral("UNLOCKED"); };
        // The host's single resident, P1 in UNIT9, gives the details row unit_code=UNIT9 rather
        // than the U1 from settings.
        c.residentSummaries = [] {
            return QJsonArray { QJsonObject { { QStringLiteral("patient_code"), QStringLiteral("P1") },
                { QStringLiteral("unit_code"), QStringLiteral("UNIT9") } } };
        };
        return c;
    }

    TempAppDir m_app;

private slots:
    // The stored URL carries its own query, old=1, which no expected URL keeps, so each item's
    // query must replace it.
    void initTestCase()
    {
        // The envelope (careserverrequest.h) reads the endpoint and the identity headers from the
        // settings store.
        epaper_settings = RMUserSettings::instance();
        (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(MOBILE_URL)]
            = QStringLiteral("https://care.example/api/mobile.php?old=1");
        (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(UUID_CODE)] = QStringLiteral("uuid-1");
    }

    // Frees the store obtained in initTestCase and clears the global pointer, so nothing later
    // reaches the freed object.
    void cleanupTestCase()
    {
        delete epaper_settings;
        epaper_settings = nullptr;
    }

    void requestOfEachItem_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("form"); // the form content type, ahead of the identity headers

        // Casts the APIPROCESS to int to fill the int column.
        auto row = [](const char *name, APIPROCESS p, const QStringList &args, const QByteArray &method,
                       const QString &query, const QByteArray &body, bool form) {
            QTest::newRow(name) << int(p) << args << method << query << body << form;
        };
        // The space in the user name becomes %20, and the plus and ampersand in the password
        // become %2B and %26.
        row("login posts its items", CHECK_VALID_USER,
            { QStringLiteral("nurse one"), QStringLiteral("p+w&") }, "POST",
            QStringLiteral("action=loginUser"),
            "macaddress=mac-ctx&machine_code=uuid-ctx&username=nurse%20one&password=p%2Bw%26", true);
        row("facilities ask in the query", FACILITIES, {}, "GET",
            QStringLiteral("action=getDrpFacility&store_code=S%201"), QByteArray(), false);
        // A GET that still carries the form content type header.
        row("units name the chosen facility", UNITS, { QStringLiteral("F9") }, "GET",
            QStringLiteral("action=getDrpUnit&facility_code=F9"), QByteArray(), true);
        row("resident details take the unit from the host", PATIENT_DETAILS, { QStringLiteral("P1") }, "GET",
            QStringLiteral("action=getPatientDetails&user_code=US1&role_type=RT&facility_code=F%261"
                           "&unit_code=UNIT9&patient_code=P1"),
            QByteArray(), false);
        // An empty start and the unparsable end "bad" both give way to the window from five days
        // ago to today.
        row("viewer without dates asks the last five days", BINDER_VIEWER,
            { QString(), QStringLiteral("bad"), QStringLiteral("1") }, "GET",
            QStringLiteral("action=getViewerBinder&facility_code=F%261&unit_code=U1&start_date=%1&end_date=%2"
                           "&page=1&limit=100")
                .arg(date(5), date(0)),
            QByteArray(), false);
        // Takes no arguments; the email and code come from the context's reset fields.
        row("one-time code check", CHECK_OTP, {}, "POST", QStringLiteral("action=checkOTP"),
            "user_email=r%2B1%40x.org&otp=12%2034", true);
        // The argument "Phone" replaces only the phone value; email and name stay as profileInfo
        // gives them.
        row("profile change keeps the other fields", UPDATE_USER,
            { QStringLiteral("Phone"), QStringLiteral("777") }, "POST", QStringLiteral("action=updateUser"),
            "user_email=a%40x.org&name=Ann&phone=777&user_code=US1&device_id=uuid-ctx", true);
        // The action and the version "9.9 T" go into the body, so the URL has no query at all.
        row("reconfiguration has no query", RECONFIGURE_DEVICE, { QStringLiteral("2") }, "POST", QString(),
            "action=reconfigDevice&app_ver=9.9%20T&ver_type=T&rest_type=2&machine_code=uuid-ctx"
            "&mac_address=mac-ctx&facility_code=F%261&user_code=US1",
            true);
    }

    void requestOfEachItem()
    {
        QFETCH(int, process);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, method);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(bool, form);
        // Pads the list so at(0) to at(2) exist for rows with fewer arguments; login's two
        // arguments leave the third empty.
        args << QString() << QString() << QString();
        const BuiltRequest built = RequestBuilder(context()).build(
            processItem { High, APIPROCESS(process), args.at(0), args.at(1), args.at(2) });

        QVERIFY(built.send);
        QCOMPARE(built.method, method);
        const QUrl url = built.request.url();
        QCOMPARE(url.host(), QStringLiteral("care.example"));
        QCOMPARE(url.path(), QStringLiteral("/api/mobile.php"));
        // FullyEncoded keeps the %-escapes, so the encoding is compared exactly; an empty expected
        // string matches a URL with no query.
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
        QCOMPARE(built.body, body);
        QCOMPARE(built.request.rawHeaderList(), form ? QList<QByteArray> { kForm } + kIdentity : kIdentity);
        // The header comes from the settings store (uuid-1), not from the context's UUID_CODE
        // (uuid-ctx) that the bodies use.
        QCOMPARE(built.request.rawHeader("machinecode"), QByteArray("uuid-1"));
    }

    void deviceReportCarriesItsUnlockRole()
    {
        const BuiltRequest built
            = RequestBuilder(context()).build(processItem { DynamicSync, UPDATE_DEVICE_HEALTH, {}, {}, {} });
        QCOMPARE(built.method, QByteArray("POST"));
        // The report carries RESET_PASSCODE_ROLE's value, ADM, in the request's User attribute.
        QCOMPARE(built.request.attribute(QNetworkRequest::User).toString(), QStringLiteral("ADM"));
        // The ampersands on both sides show the lock status from the context sits in the middle of
        // the body.
        QVERIFY(built.body.contains("&lock_status=UNLOCKED&"));
        QVERIFY(built.body.startsWith("app_ver=9.9%20T&ver_type=T&machine_code=uuid-ctx&"));
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TstRequestBuilder)
#include "tst_requestbuilder.moc"
