/*
 * Runs the application's real facade under a page test, with the test preparing folder, server and
 * session before start builds it. prepare creates a FacadeFixture on first use and wires it to a
 * clock the host can move ahead; startServer or startDemoServer puts a server in m_server, whose
 * URL writeSettings makes the configured endpoint. start launches the facade once per folder,
 * writes pending session files, and creates main.qml in a child of the engine's root context where
 * tabletAdapter is the real facade. stopRoot takes down only the QML side; stop also ends the
 * fixture, server and recorded session, so the next prepare begins on a new folder.
 */
#include "realfacadehost.h"

#include "democareserver.h"
#include "facadefixture.h"
#include "fakecareserver.h"
#include "faketabletadapter.h"
#include "filebytes.h"
#include "loginclock.h"
#include "residentfiles.h"
#include "sessionfiles.h"
#include "testcertificates.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

namespace {

QByteArray pngBytes(int width, int height, int grey)
{
    // At least 1×1, since a zero or negative size would give a null image; filled solid and
    // encoded as PNG into memory.
    QImage image(qMax(1, width), qMax(1, height), QImage::Format_Grayscale8);
    image.fill(QColor(grey, grey, grey));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The device's clock, moved ahead by the time a test let pass.
class RealFacadeHost::AheadClock : public LoginClock
{
public:
    // Adds aheadMs to the device's boot time, so throttles that measure elapsed boot time see time
    // pass; bootId is passed through unchanged.
    qint64 bootMs() const override { return m_device.bootMs() + aheadMs; }
    QString bootId() const override { return m_device.bootId(); }

    // Raised by passTime and set back to 0 by stop.
    qint64 aheadMs = 0;

private:
    SystemLoginClock m_device;
};

RealFacadeHost::RealFacadeHost(QQmlEngine *engine)
    : m_engine(engine)
    , m_loginClock(std::make_unique<AheadClock>())
{
}

RealFacadeHost::~RealFacadeHost()
{
    // Takes down the root item, the facade and the server as stop() does.
    stop();
}

QObject *RealFacadeHost::facade() const
{
    return m_facade;
}

QString RealFacadeHost::dataDir() const
{
    return m_fixture ? m_fixture->dataDir() : QString();
}

QUrl RealFacadeHost::serverUrl() const
{
    return m_server ? m_server->url() : QUrl();
}

QString RealFacadeHost::prepare()
{
    // Only creates a fixture when none exists, so repeated calls return the same folder; after
    // stop resets it, the next call makes a new one.
    if (!m_fixture) {
        m_fixture = std::make_unique<FacadeFixture>();
        // A raw pointer to the clock this host owns; m_fixture is declared after m_loginClock and
        // destroyed first, so the pointer stays valid.
        m_fixture->loginClock = m_loginClock.get();
        QDir().mkpath(m_fixture->dataDir());
        emit folderChanged();
    }
    return m_fixture->dataDir();
}

bool RealFacadeHost::startServer()
{
    // A running server of either kind is kept and counts as success.
    if (m_server)
        return true;
    auto server = std::make_unique<FakeCareServer>();
    // On a failed start the new server is dropped and nothing changes.
    if (!server->start())
        return false;
    // Relays only the action name; the request itself stays recorded in the server for
    // serverActions and serverRequests.
    connect(server.get(), &FakeCareServer::requestReceived, this,
        [this](const FakeCareServer::Request &request) { emit serverRequestReceived(request.action); });
    m_server = std::move(server);
    emit serverChanged();
    return true;
}

bool RealFacadeHost::startDemoServer()
{
    if (m_server)
        return true;
    // The authority is made once per host and reused after stop(); the folder for its files is
    // made anew on each call.
    if (!m_demoAuthority)
        m_demoAuthority = std::make_unique<TestCertificates>(QStringLiteral("Demo Page Test CA"));
    m_demoFolder = std::make_unique<QTemporaryDir>();
    const QString ca = m_demoFolder->filePath(QStringLiteral("ca.pem"));
    // Fails before any server starts when the authority, the folder or writing the authority's PEM
    // fails.
    if (!m_demoAuthority->isValid() || !m_demoFolder->isValid() || !m_demoAuthority->writeAuthorityPem(ca))
        return false;
    // Stays set in the environment for the rest of the process; stop() does not unset it.
    qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(ca));
    const TestCertificates::Identity identity
        = m_demoAuthority->issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
    auto server = std::make_unique<DemoCareServer>(m_demoFolder->filePath(QStringLiteral("server")));
    if (identity.isNull() || !server->startDemo(identity.certificate, identity.key))
        return false;
    m_server = std::move(server);
    emit serverChanged();
    return true;
}

bool RealFacadeHost::writeSettings(const QVariantMap &settings)
{
    prepare();
    QVariantMap entries = settings;
    // An explicit MOBILE_URL is kept; otherwise only a server started before this call becomes the
    // endpoint.
    if (m_server && !entries.contains(QStringLiteral("MOBILE_URL")))
        entries.insert(QStringLiteral("MOBILE_URL"), m_server->url().toString());
    QByteArray text;
    // One line per entry in key order. Example: {A: 1} with a running server gives "A::1" and then
    // "MOBILE_URL::<url>".
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        text += it.key().toUtf8() + "::" + it.value().toString().toUtf8() + '\n';
    // The settings file lies below the application folder, not the data folder.
    const QString path = m_fixture->app.filePath(QStringLiteral("conf/Vardeon.cbin"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileBytes(path, text);
}

void RealFacadeHost::writeSession(const QVariantList &users, const QVariantMap &rights)
{
    prepare();
    m_users = users;
    m_rights = rights;
    // Only remembered; start writes the files once the facade exists. A later call before start
    // replaces these values.
    m_sessionPending = true;
}

bool RealFacadeHost::writeSessionFiles()
{
    const QString data = m_fixture->dataDir();
    QJsonArray records;
    // Keys missing from a user map become empty strings.
    for (const QVariant &entry : qAsConst(m_users)) {
        const QVariantMap u = entry.toMap();
        records.append(serverUser(u.value(QStringLiteral("name")).toString(),
            u.value(QStringLiteral("code")).toString(), u.value(QStringLiteral("roleGroup")).toString(),
            u.value(QStringLiteral("roleCode")).toString(), u.value(QStringLiteral("pin")).toString(),
            u.value(QStringLiteral("password")).toString()));
    }
    QList<QPair<QString, QJsonObject>> groups;
    for (auto it = m_rights.constBegin(); it != m_rights.constEnd(); ++it)
        groups.append({ it.key(), QJsonObject::fromVariantMap(it.value().toMap()) });
    // Cleared before writing, so a later start does not write the files again.
    m_sessionPending = false;
    // Stops at the first file that fails to write; the support contact list is fixed.
    return SessionFiles::writeUsers(data, records) && SessionFiles::writeMenuAccess(data, groups)
        && SessionFiles::writeSupportContacts(
            data, { { QStringLiteral("Help desk"), QStringLiteral("555-0100") } });
}

QString RealFacadeHost::writePng(const QString &relativePath, int width, int height, int grey)
{
    // prepare returns the data folder with its trailing slash. Example: "forms/x.png" gives
    // "<data>/forms/x.png".
    const QString path = prepare() + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileBytes(path, pngBytes(width, height, grey)) ? path : QString();
}

void RealFacadeHost::setServerReply(const QString &action, const QJsonObject &data)
{
    // Ignored without a server.
    if (m_server)
        m_server->setResponse(action, FakeCareServer::Response::accepted(data));
}

void RealFacadeHost::setServerRefusal(const QString &action, const QString &message)
{
    if (m_server)
        m_server->setResponse(action, FakeCareServer::Response::refused(message));
}

void RealFacadeHost::servePng(const QString &path, int width, int height, int grey)
{
    if (m_server)
        m_server->setFile(path, pngBytes(width, height, grey));
}

bool RealFacadeHost::loadPaperTypes()
{
    // Needs a running facade, since the facade loads the types.
    if (!m_facade)
        return false;
    for (const QString &version :
        { QStringLiteral("RX-V1"), QStringLiteral("AD1-V1"), QStringLiteral("AD2-V1") }) {
        // One image per form version; the first failed write stops before anything is loaded.
        if (writePng(QStringLiteral("forms/Prescription/%1.png").arg(version), 702, 936, 235).isEmpty())
            return false;
    }
    return ResidentFiles::loadPaperTypes(m_facade, m_fixture->dataDir());
}

QString RealFacadeHost::setting(const QString &key) const
{
    // Empty unless a facade runs and the settings store exists.
    return m_facade && epaper_settings ? (*epaper_settings)[key] : QString();
}

void RealFacadeHost::setSetting(const QString &key, const QString &value)
{
    if (!m_facade || !epaper_settings)
        return;
    (*epaper_settings)[key] = value;
    // The store is saved after every single change.
    epaper_settings->store();
}

QVariantList RealFacadeHost::serverRequests(const QString &action) const
{
    QVariantList list;
    if (!m_server)
        return list;
    for (const FakeCareServer::Request &request : m_server->requestsFor(action)) {
        QVariantMap items;
        // Query and form items merge into one map; a form item with a query item's name replaces
        // it, being inserted later.
        for (const auto &item : request.queryItems + request.bodyItems)
            items.insert(item.first, item.second);
        list.append(items);
    }
    return list;
}

QJsonObject RealFacadeHost::serverUser(const QString &name, const QString &code, const QString &roleGroup,
    const QString &roleCode, const QString &pin, const QString &password) const
{
    // The password goes into the record only as its hash.
    return SessionFiles::user(name, code, roleGroup, roleCode, pin, SessionFiles::passwordHash(password));
}

QString RealFacadeHost::serverMasterPins(const QVariantList &records) const
{
    QList<QStringList> list;
    for (const QVariant &record : records)
        list.append(record.toStringList());
    return SessionFiles::masterPinsText(list);
}

QStringList RealFacadeHost::serverActions() const
{
    QStringList actions;
    if (m_server) {
        for (const FakeCareServer::Request &request : m_server->requests())
            actions.append(request.action.isEmpty() ? request.path : request.action);
    }
    return actions;
}

QQuickItem *RealFacadeHost::start(QQuickItem *parent)
{
    // Any earlier root and context go first; a running facade is kept, so a second start reuses
    // it.
    stopRoot();
    prepare();
    // The facade starts once per folder; pending session files need its settings store, so they
    // are written after it.
    if (!m_facade) {
        startFacade();
        if (m_sessionPending && !writeSessionFiles()) {
            qWarning() << "RealFacadeHost: the session files could not be written";
            // The facade stays running, but no root is built.
            return nullptr;
        }
    }
    // Owned by this host; its tabletAdapter hides the engine's own for main.qml only.
    m_context = new QQmlContext(m_engine->rootContext(), this);
    m_context->setContextProperty(QStringLiteral("tabletAdapter"), m_facade);
    m_context->setContextProperty(QStringLiteral("applicationDirPath"), m_fixture->dataDir());
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/main.qml")));
    QObject *root = component.create(m_context);
    m_root = qobject_cast<QQuickItem *>(root);
    if (!m_root) {
        qWarning() << component.errorString();
        delete root;
        return nullptr;
    }
    // Keeps the JavaScript engine from collecting the root, which stopRoot deletes.
    QQmlEngine::setObjectOwnership(m_root, QQmlEngine::CppOwnership);
    // A visual parent only; deleting the root stays with this host.
    m_root->setParentItem(parent);
    return m_root;
}

void RealFacadeHost::startFacade()
{
    // Online, the device's own check of the internet gets through as well, so the back end does
    // not report the connection lost while a test goes on.
    if (m_server && m_online
        && !m_fixture->app.installTool(QStringLiteral("ping"),
            "#!/bin/sh\necho '1 packets transmitted, 1 received, 0% packet loss, time 1ms'\n"))
        qWarning() << "RealFacadeHost: the device's ping could not be installed";
    m_facade = m_fixture->start();
    // Marks the facade's internet as connected from the start, so its requests go out at once.
    if (m_server && m_online)
        m_facade->setProperty("lastInternetDown", QStringLiteral("Internet is Connected"));
    // The stand-in window tells the stand-in facade of each pen press; the real facade hears it
    // too, as it hears the main window's (it clears the taken-click mark).
    if (auto *window = qobject_cast<FakeTabletAdapter *>(
            m_engine->rootContext()->contextProperty(QStringLiteral("tabletAdapter")).value<QObject *>()))
        connect(
            window, &FakeTabletAdapter::epaper_tablet_event, m_facade, &TabletAdapter::epaper_tablet_event);
    emit facadeChanged();
}

QQuickItem *RealFacadeHost::restart(QQuickItem *parent)
{
    // Before any facade exists, restart is the same as start.
    if (!m_facade)
        return start(parent);
    stopRoot();
    m_facade = nullptr;
    // Unlike stop(), the fixture object and its folder remain, so the new facade starts on the
    // same files.
    m_fixture->stop();
    startFacade();
    // start finds a running facade and does not launch another.
    return start(parent);
}

void RealFacadeHost::stopRoot()
{
    // The root goes before the context its bindings use.
    delete m_root;
    m_root = nullptr;
    delete m_context;
    m_context = nullptr;
}

void RealFacadeHost::passTime(int ms)
{
    // Accumulates: two calls of 500 put the clock 1000 ms ahead.
    m_loginClock->aheadMs += ms;
}

void RealFacadeHost::stop()
{
    stopRoot();
    // The offset resets even when no fixture exists.
    m_loginClock->aheadMs = 0;
    if (m_fixture) {
        m_facade = nullptr;
        m_fixture->stop();
        m_fixture.reset();
        emit facadeChanged();
        emit folderChanged();
    }
    // The server goes after the facade, and the demo folder with its CA file after the server.
    m_server.reset();
    m_demoFolder.reset();
    m_users.clear();
    m_rights.clear();
    m_sessionPending = false;
    // Emitted even when no server was running.
    emit serverChanged();
}

namespace {

void registerRealFacadeHost()
{
    // One instance per engine, made with that engine on first use from QML.
    qmlRegisterSingletonType<RealFacadeHost>("RealFacadeHost", 1, 0, "RealFacade",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new RealFacadeHost(engine); });
}

} // namespace

// Runs while QCoreApplication is constructed, before test files load, so compiling this file in is
// enough to register the singleton.
Q_COREAPP_STARTUP_FUNCTION(registerRealFacadeHost)
