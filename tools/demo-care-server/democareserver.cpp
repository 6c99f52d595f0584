/*
 * Answers a tablet's requests with made-up care-home data, serving generated PNG images for forms
 * and guide pages plus one API endpoint where the request's action picks the handler. Nothing
 * works until startDemo has built the fixture; before that every request gets 503. startDemo also
 * replays the orders stored by earlier runs through fold, just as createOrder does for each new
 * order. fold records which patient page an order landed on in m_changes, and deviceReport later
 * hands those entries to the reporting tablet. The password and one-time-code handlers change
 * users held in the fixture, and forgotPassword writes its mail as files under the data directory.
 */
#include "democareserver.h"

#include "cipher.h"
#include "formimages.h"
#include "guideimages.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

namespace {

// The same text answers an unknown user and a wrong password, so a failed login never shows which
// of the two was wrong.
const QString kWrongLogin = QStringLiteral("The Username or Password you entered is wrong.");

// The headers every request of the tablet carries.
const QList<QByteArray> kRequiredHeaders
    = { "appver", "vertype", "appname", "ostype", "machinetime", "timezone", "machinecode", "macaddress" };

// Actions the tablet posts; every other action comes as a GET.
const QSet<QString> kPostActions = { QStringLiteral("loginUser"), QStringLiteral("configureDevice"),
    QStringLiteral("unitHealthStatus"), QStringLiteral("forgotUserPassword"), QStringLiteral("checkOTP"),
    QStringLiteral("resetUserPassword"), QStringLiteral("changePassword"), QStringLiteral("updateUser"),
    QStringLiteral("reconfigDevice"), QStringLiteral("createOrder") };

using Response = FakeCareServer::Response;

// An item of the request: from the body of a POST, from the query of a GET.
QString item(const FakeCareServer::Request &request, const QString &key)
{
    // The method decides the source: a value put in the query of a POST, or in the body of a GET,
    // is not seen.
    return request.method == "POST" ? request.bodyItem(key) : request.queryItem(key);
}

// Turns text into an int, or gives the fallback when the text is empty or not a whole number;
// "abc" with fallback 50 gives 50.
int number(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : fallback;
}

QDate day(const QString &text)
{
    // Text in any other format gives an invalid QDate, which is passed on to the fixture
    // unchanged.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Wraps an array under one key of the accepted reply, the shape every list action answers with.
Response list(const QString &key, const QJsonArray &array)
{
    return Response::accepted(QJsonObject { { key, array } });
}

} // namespace

DemoCareServer::DemoCareServer(const QString &dataDir, QObject *parent)
    : FakeCareServer(parent)
    , m_dataDir(QDir::cleanPath(dataDir))
    , m_orders(m_dataDir + QStringLiteral("/orders"))
{
    // The demo runs for a long time, so request recording is turned off.
    setRecordRequests(false);
}

bool DemoCareServer::startDemo(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    // If the listener cannot start, no fixture is made and responseFor keeps answering 503.
    if (!start(certificate, key, port))
        return false;
    QUrl base = url();
    // The fixture builds its image links from this base, which is the server's URL with the path
    // reset to the root.
    base.setPath(QStringLiteral("/"));
    const QDateTime now = QDateTime::currentDateTime();
    m_fixture = std::make_unique<DemoFixture>(now, base);
    // A single timestamp marks every sync domain as changed at start-up; deviceReport sends it
    // unchanged.
    m_syncTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // What earlier runs received.
    for (const OrderFolder::Stored &order : m_orders.readAll())
        fold(order);
    // Each form version gets one image at /forms/<version>.png, drawn once here and served from
    // memory afterwards.
    for (const QString &version : DemoFixture::formVersionCodes())
        m_images.insert(QStringLiteral("/forms/") + version + QStringLiteral(".png"),
            FormImages::draw(
                version, DemoFixture::formTitle(version), QStringLiteral("Maple Court Care Home")));
    for (const GuideImages::Page &page : GuideImages::draw()) {
        const QString path = QStringLiteral("/guide/") + page.name + QStringLiteral(".png");
        m_images.insert(path, page.png);
        // The order of m_guidePaths follows GuideImages::draw; userGuide sends these paths in
        // reverse.
        m_guidePaths.append(path);
    }
    return true;
}

FakeCareServer::Response DemoCareServer::responseFor(const Request &request)
{
    // A null fixture means startDemo has not yet succeeded.
    if (!m_fixture)
        return Response::httpError(503);
    if (request.path.startsWith(QLatin1String("/forms/"))
        || request.path.startsWith(QLatin1String("/guide/"))) {
        // Image paths accept only GET and only the exact keys filled in by startDemo; anything
        // else under these prefixes gets 404.
        if (request.method != "GET" || !m_images.contains(request.path))
            return Response::httpError(404);
        Response image = Response::file(m_images.value(request.path));
        image.contentType = "image/png";
        return image;
    }
    // Apart from the images, only the API path is served.
    if (request.path != QLatin1String("/api/index.php"))
        return Response::httpError(404);
    // A request missing any one of the eight headers is refused, and the 400 body names the first
    // header missing.
    for (const QByteArray &header : kRequiredHeaders)
        if (!request.hasHeader(header))
            return Response::httpError(400, "missing request header " + header);
    const bool post = request.method == "POST";
    // The method must match the action's set both ways: a GET loginUser and a POST getDrpStores
    // both get 405. Unknown actions are not POST actions, so a GET carrying one reaches apiAnswer
    // and is refused there.
    if (post != kPostActions.contains(request.action))
        return Response::httpError(405);
    qInfo().noquote() << "demo care server:" << request.method << request.action;
    return apiAnswer(request);
}

FakeCareServer::Response DemoCareServer::apiAnswer(const Request &request)
{
    const QString &action = request.action;
    const DemoFixture &data = *m_fixture;
    // Each action is compared in turn, and the first match answers; the fallback at the end
    // handles the rest.
    if (action == QLatin1String("loginUser"))
        return login(request);
    if (action == QLatin1String("getDrpStores"))
        return list(QStringLiteral("storesData"), data.stores());
    if (action == QLatin1String("getDrpFacility"))
        return list(
            QStringLiteral("facilityData"), data.facilities(item(request, QStringLiteral("store_code"))));
    if (action == QLatin1String("getDrpUnit"))
        return list(QStringLiteral("unitData"), data.units(item(request, QStringLiteral("facility_code"))));
    if (action == QLatin1String("getAllUser"))
        return users(request);
    if (action == QLatin1String("configureDevice"))
        return configureDevice(request);
    if (action == QLatin1String("getDrpPaperType"))
        return Response::accepted(data.paperTypes());
    if (action == QLatin1String("getResidentWithDetailList"))
        return list(QStringLiteral("patientData"),
            data.residents(number(item(request, QStringLiteral("page")), 0),
                number(item(request, QStringLiteral("limit")), 50)));
    if (action == QLatin1String("getPatientDetails")) {
        const QJsonObject resident = data.resident(item(request, QStringLiteral("patient_code")));
        return list(
            QStringLiteral("patientData"), resident.isEmpty() ? QJsonArray() : QJsonArray { resident });
    }
    if (action == QLatin1String("getPatientOrderDetail")) {
        const QJsonObject page = data.orderPage(item(request, QStringLiteral("page_info_code")));
        return list(QStringLiteral("patientMetadata"), page.isEmpty() ? QJsonArray() : QJsonArray { page });
    }
    if (action == QLatin1String("getOrderListByBook"))
        return list(QStringLiteral("orderdata"),
            data.admissionBooks(number(item(request, QStringLiteral("page")), 0),
                number(item(request, QStringLiteral("limit")), 50)));
    if (action == QLatin1String("getOrderListBinder"))
        return prescriptionBinder(request);
    if (action == QLatin1String("getViewerBinder"))
        return viewer(request);
    if (action == QLatin1String("unitHealthStatus"))
        return deviceReport(request);
    // Next and previous page info is always empty in this demo.
    if (action == QLatin1String("getPatientNextPrevPageInfo"))
        return list(QStringLiteral("pageInfoData"), QJsonArray());
    if (action == QLatin1String("getLocalPrintServices"))
        return list(QStringLiteral("printServiceData"), data.printServices());
    if (action == QLatin1String("forgotUserPassword"))
        return forgotPassword(request);
    if (action == QLatin1String("checkOTP"))
        return checkOneTimeCode(request);
    if (action == QLatin1String("resetUserPassword"))
        return resetPassword(request);
    if (action == QLatin1String("changePassword"))
        return changePassword(request);
    if (action == QLatin1String("updateUser"))
        return updateUser(request);
    if (action == QLatin1String("getLucode"))
        return list(QStringLiteral("luCodeData"), data.luCodes());
    if (action == QLatin1String("getEpaperUserGuide"))
        return userGuide();
    if (action == QLatin1String("getDashboard"))
        return dashboard();
    // Reconfiguring is accepted without any change to the server.
    if (action == QLatin1String("reconfigDevice"))
        return Response::accepted();
    if (action == QLatin1String("createOrder"))
        return createOrder(request);
    return Response::refused(QStringLiteral("Unknown action"));
}

bool DemoCareServer::passwordMatches(const DemoFixture::User &user, const QString &password) const
{
    // An empty password never matches, even for a user with an empty pin or password.
    if (password.isEmpty())
        return false;
    // A four-character entry is tried against the PIN first and then against the password; "1234"
    // passes if it equals either one. Longer entries are only checked against the password, and
    // only when the user has one set.
    return (password.size() == 4 && Cipher::hashEquals(password, user.pin))
        || (!user.password.isEmpty() && Cipher::hashEquals(password, user.password));
}

FakeCareServer::Response DemoCareServer::login(const Request &request)
{
    const DemoFixture::User *user = m_fixture->userNamed(item(request, QStringLiteral("username")));
    if (!user || !passwordMatches(*user, item(request, QStringLiteral("password"))))
        return Response::refused(kWrongLogin);
    // The reply carries no data, only a greeting with the user's display name.
    return Response::accepted(QJsonObject(), QStringLiteral("Welcome, %1").arg(user->name));
}

namespace {

// The tablet keeps PINs and master data in the encrypted form under its own device key, which
// is made of the two identity headers of the request.
QString forDevice(const FakeCareServer::Request &request, const QByteArray &plain)
{
    // The key is made from the machinecode and macaddress headers, so data sent to one tablet is
    // unreadable to a tablet whose headers differ.
    return QString::fromLatin1(Cipher::data_double_encrypt(QString::fromUtf8(request.header("machinecode")),
        QString::fromUtf8(request.header("macaddress")), plain));
}

} // namespace

QString DemoCareServer::masterData(const Request &request) const
{
    QJsonArray records;
    // Each PIN is encrypted on its own, and then the whole compact array is encrypted again, so
    // every PIN is under two layers of the device key.
    for (const QJsonValue &value : m_fixture->masterPins()) {
        QJsonObject record = value.toObject();
        record.insert(QStringLiteral("pin"),
            forDevice(request, record.value(QStringLiteral("pin")).toString().toUtf8()));
        records.append(record);
    }
    return forDevice(request, QJsonDocument(records).toJson(QJsonDocument::Compact));
}

FakeCareServer::Response DemoCareServer::users(const Request &request)
{
    QJsonArray records;
    for (const DemoFixture::User &user : m_fixture->users()) {
        // role_type repeats the role code. A user without a password gets an empty string rather
        // than a hash of an empty one.
        records.append(QJsonObject { { QStringLiteral("username"), user.userName },
            { QStringLiteral("user_code"), user.userCode }, { QStringLiteral("role_code"), user.roleCode },
            { QStringLiteral("role_type"), user.roleCode },
            { QStringLiteral("role_group_code"), user.roleGroup },
            { QStringLiteral("password"),
                user.password.isEmpty() ? QString()
                                        : QString::fromLatin1(Cipher::cipher_md5_encrypt(user.password)) },
            { QStringLiteral("pin"), forDevice(request, user.pin.toUtf8()) },
            { QStringLiteral("name"), user.name }, { QStringLiteral("phone"), user.phone },
            { QStringLiteral("user_email"), user.email } });
    }
    return list(QStringLiteral("userData"), records);
}

FakeCareServer::Response DemoCareServer::configureDevice(const Request &request)
{
    const DemoFixture &data = *m_fixture;
    // Only the fixture's single store and facility, together with a unit the fixture knows, can
    // configure a device.
    if (item(request, QStringLiteral("store_code")) != DemoFixture::kStoreCode
        || item(request, QStringLiteral("facility_code")) != DemoFixture::kFacilityCode
        || !data.knownUnit(item(request, QStringLiteral("unit_code"))))
        return Response::refused(QStringLiteral("Unknown store, facility or unit"));
    return Response::accepted(QJsonObject { { QStringLiteral("systemSupportData"), data.supportContacts() },
        { QStringLiteral("machineData"), data.machineData() },
        { QStringLiteral("home_timezone"), QStringLiteral("UTC") },
        { QStringLiteral("appData"), QJsonArray() }, { QStringLiteral("accessData"), data.accessData() },
        { QStringLiteral("masterData"), masterData(request) },
        { QStringLiteral("printServiceData"), data.printServices() } });
}

QJsonObject DemoCareServer::counters() const
{
    // Every counter is sent as a string. print_count is the number of orders in the folder, so it
    // includes those from earlier runs.
    return { { QStringLiteral("draft_count"), QStringLiteral("0") },
        { QStringLiteral("patient_count"), QString::number(DemoFixture::kResidentCount) },
        { QStringLiteral("print_count"), QString::number(m_orders.count()) },
        { QStringLiteral("prescription_counter"), QString::number(m_fixture->prescriptionCount()) },
        { QStringLiteral("book_counter"), QString::number(m_fixture->bookCount()) } };
}

FakeCareServer::Response DemoCareServer::userGuide() const
{
    // The help page starts on the last entry and leafs towards the first: the last page comes first.
    QJsonArray entries;
    for (auto path = m_guidePaths.crbegin(); path != m_guidePaths.crend(); ++path) {
        // Each entry is a full URL on this server, which responseFor serves from m_images.
        entries.append(QJsonObject { { QStringLiteral("user_guide_doc"), url(*path).toString() } });
    }
    return list(QStringLiteral("userGuideData"), entries);
}

FakeCareServer::Response DemoCareServer::dashboard() const
{
    return Response::accepted(counters());
}

FakeCareServer::Response DemoCareServer::deviceReport(const Request &request)
{
    // Every domain changed when the server started: a tablet new to this server reads the
    // facilities and units again; the residents come with the first list page.
    auto domain = [this](const char *name) {
        // sync_force "0" asks for an ordinary sync, not a forced one.
        return QJsonObject { { QStringLiteral("sync_key_name"), QLatin1String(name) },
            { QStringLiteral("sync_time"), m_syncTime },
            { QStringLiteral("sync_force"), QStringLiteral("0") } };
    };
    QJsonObject plan = counters();
    plan.insert(
        QStringLiteral("syncKeyData"), QJsonArray { domain("facility"), domain("unit"), domain("resident") });
    plan.insert(QStringLiteral("residentData"), QJsonArray());
    plan.insert(
        QStringLiteral("orderData"), m_changes.takeFor(QString::fromUtf8(request.header("machinecode"))));
    plan.insert(QStringLiteral("bookData"), QJsonArray());
    plan.insert(QStringLiteral("masterData"), masterData(request));
    plan.insert(QStringLiteral("appData"), QJsonArray());
    plan.insert(QStringLiteral("broadcast_msg"), QStringLiteral("Welcome to the Vardeon demo care server"));
    plan.insert(QStringLiteral("info_title"), QStringLiteral("Demo facility"));
    plan.insert(QStringLiteral("info_msg"),
        QStringLiteral("Maple Court Care Home is made-up data. Every page you send lands in the demo "
                       "server's orders folder."));
    // The tablet keeps the print services only from their own request: it is asked to fetch
    // them, so that its printer set-up outlasts a logout and a restart.
    plan.insert(QStringLiteral("local_print_flag"), QStringLiteral("1"));
    // Paper types are not flagged for fetching, while local print services are.
    plan.insert(QStringLiteral("paper_type_flag"), QStringLiteral("0"));
    plan.insert(QStringLiteral("machineData"), m_fixture->machineData());
    plan.insert(QStringLiteral("home_timezone"), QStringLiteral("UTC"));
    plan.insert(QStringLiteral("commandQueueData"),
        QJsonArray { QJsonObject { { QStringLiteral("command_queue_count"), QStringLiteral("0") } } });
    return Response::accepted(plan);
}

FakeCareServer::Response DemoCareServer::prescriptionBinder(const Request &request)
{
    return list(QStringLiteral("orderdata"),
        m_fixture->prescriptionBinder(day(item(request, QStringLiteral("start_date"))),
            day(item(request, QStringLiteral("end_date"))), number(item(request, QStringLiteral("page")), 0),
            number(item(request, QStringLiteral("limit")), 100)));
}

FakeCareServer::Response DemoCareServer::viewer(const Request &request)
{
    return list(QStringLiteral("orderdata"),
        m_fixture->viewer(day(item(request, QStringLiteral("start_date"))),
            day(item(request, QStringLiteral("end_date")))));
}

FakeCareServer::Response DemoCareServer::forgotPassword(const Request &request)
{
    const QString email = item(request, QStringLiteral("user_email")).trimmed();
    const DemoFixture::User *user = m_fixture->userWithEmail(email);
    if (!user)
        return Response::refused(QStringLiteral("No user has this e-mail address."));
    const QString code
        = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    const QString outbox = m_dataDir + QStringLiteral("/outbox");
    // The outbox is created on demand; mkpath succeeds when the folder already exists.
    QDir().mkpath(outbox);
    // Named by the server's own user code: the address is the client's text (updateUser).
    QSaveFile mail(outbox + QLatin1Char('/') + user->userCode + QStringLiteral(".txt"));
    const QByteArray text
        = QStringLiteral("To: %1\nSubject: Your one-time code\n\n%2\n").arg(user->email, code).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial mail, and no code is kept.
    if (!mail.open(QIODevice::WriteOnly) || mail.write(text) != text.size() || !mail.commit())
        return Response::refused(QStringLiteral("The one-time code could not be sent."));
    // The code is stored under the user's current e-mail address, and only after the mail file was
    // written.
    m_oneTimeCodes.insert(user->email, code);
    return Response::accepted(
        QJsonObject(), QStringLiteral("A one-time code was sent to %1.").arg(user->email));
}

FakeCareServer::Response DemoCareServer::checkOneTimeCode(const Request &request)
{
    const DemoFixture::User *user
        = m_fixture->userWithEmail(item(request, QStringLiteral("user_email")).trimmed());
    const QString code = item(request, QStringLiteral("otp"));
    // The code is checked here but kept, so resetPassword can check it again. It is looked up by
    // the user's present e-mail, so after updateUser changes that address an earlier code no
    // longer matches.
    if (!user || !m_oneTimeCodes.contains(user->email)
        || !Cipher::hashEquals(code, m_oneTimeCodes.value(user->email)))
        return Response::refused(QStringLiteral("The one-time code is wrong."));
    return Response::accepted(QJsonObject(), QStringLiteral("The one-time code is right."));
}

FakeCareServer::Response DemoCareServer::resetPassword(const Request &request)
{
    DemoFixture::User *user = m_fixture->userWithEmail(item(request, QStringLiteral("user_email")).trimmed());
    const QString code = item(request, QStringLiteral("otp"));
    const QString password = item(request, QStringLiteral("password"));
    if (!user || !m_oneTimeCodes.contains(user->email)
        || !Cipher::hashEquals(code, m_oneTimeCodes.value(user->email)))
        return Response::refused(QStringLiteral("The one-time code is wrong."));
    // An empty new password is refused after the code check, and the code stays valid for another
    // try.
    if (password.isEmpty())
        return Response::refused(QStringLiteral("The new password is empty."));
    // Removing the code after a reset means each code changes the password at most once.
    m_oneTimeCodes.remove(user->email);
    // The new password lives only in the fixture in memory, so it does not outlast a restart.
    user->password = password;
    return Response::accepted(QJsonObject(), QStringLiteral("Your password was changed."));
}

FakeCareServer::Response DemoCareServer::changePassword(const Request &request)
{
    DemoFixture::User *user = m_fixture->userWithCode(item(request, QStringLiteral("user_code")));
    const QString password = item(request, QStringLiteral("password"));
    // The old password goes through passwordMatches, so a four-character PIN also serves as the
    // old password.
    if (!user || !passwordMatches(*user, item(request, QStringLiteral("old_password"))))
        return Response::refused(QStringLiteral("The old password is wrong."));
    if (password.isEmpty())
        return Response::refused(QStringLiteral("The new password is empty."));
    user->password = password;
    return Response::accepted(QJsonObject(), QStringLiteral("Your password was changed."));
}

FakeCareServer::Response DemoCareServer::updateUser(const Request &request)
{
    DemoFixture::User *user = m_fixture->userWithCode(item(request, QStringLiteral("user_code")));
    if (!user)
        return Response::refused(QStringLiteral("Unknown user."));
    const QString name = item(request, QStringLiteral("name")).trimmed();
    // A blank name keeps the current one, but e-mail and phone are always overwritten, even with
    // empty text.
    if (!name.isEmpty())
        user->name = name;
    user->email = item(request, QStringLiteral("user_email")).trimmed();
    user->phone = item(request, QStringLiteral("phone")).trimmed();
    return Response::accepted(QJsonObject(), QStringLiteral("Your profile was updated."));
}

FakeCareServer::Response DemoCareServer::createOrder(const Request &request)
{
    // store returns the new order's number, and 0 means it could not be written.
    const int stored = m_orders.store(request.bodyItems);
    if (stored == 0) {
        qWarning().noquote() << "demo care server: an order could not be written to" << m_orders.path();
        // A failed write answers 500, and nothing is folded or emitted.
        return Response::httpError(500);
    }
    qInfo().noquote() << "demo care server: order" << stored << "stored in" << m_orders.path();
    // The order is read back from disk so that fold sees the same stored form as a replay by
    // startDemo.
    fold(m_orders.read(stored));
    emit orderStored(stored);
    return Response::accepted(QJsonObject(), QStringLiteral("Order received"));
}

void DemoCareServer::fold(const OrderFolder::Stored &order)
{
    // The fixture decides from the items, ink and time of receipt which resident page the order
    // belongs to.
    const DemoFixture::PageCodes page = m_fixture->receivePage(order.items, order.ink, order.received);
    // An empty page code means no page matched; the order stays on disk but shows on no resident.
    if (page.pageInfoCode.isEmpty()) {
        qInfo().noquote() << "demo care server: order" << order.number << "is kept as files only";
        return;
    }
    qInfo().noquote() << "demo care server: order" << order.number << "shows on page" << page.pageInfoCode
                      << "of" << page.patientCode;
    // The patient and page are queued in m_changes, which deviceReport later sends as orderData.
    m_changes.add(page.patientCode, page.pageInfoCode);
}
