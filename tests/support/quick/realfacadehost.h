#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class FacadeFixture;
class FakeCareServer;
class QTemporaryDir;
class TestCertificates;
class QQmlContext;
class QQmlEngine;
class QQuickItem;
class TabletAdapter;

// The application's own facade for page tests, reached from QML as the singleton RealFacade
// (module "RealFacadeHost" 1.0; compile realfacadehost.cpp into the test and link
// vardeon_facade). A test first prepares the application folder (settings, session files,
// images; optionally a fake care server as the configured endpoint), then start() builds a
// TabletAdapter on that folder with an order manager of its own and a recorder in place of the
// process control, and the application's root QML file in a context whose "tabletAdapter" and
// "applicationDirPath" are set as the start-up sets them. The stand-in window's pen presses
// reach the facade as the main window's do, so pen taps work as on the device. stop() takes the
// root item and the facade down the way the start-up does; the next prepare() or start() begins
// on a fresh folder; restart() starts a new facade on the same folder, as the application's
// in-process restart does.
class RealFacadeHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *facade READ facade NOTIFY facadeChanged)
    Q_PROPERTY(QString dataDir READ dataDir NOTIFY folderChanged)
    Q_PROPERTY(QUrl serverUrl READ serverUrl NOTIFY serverChanged)
    // With a server: the facade starts with the internet up and the device's ping gets through,
    // so its requests go out at once. True by default.
    Q_PROPERTY(bool online MEMBER m_online NOTIFY onlineChanged)

public:
    explicit RealFacadeHost(QQmlEngine *engine);
    ~RealFacadeHost() override;

    QObject *facade() const;
    // The application's data folder ("<app>/data/"); empty before prepare() or start().
    QString dataDir() const;
    // The fake care server's endpoint; empty until startServer().
    QUrl serverUrl() const;

    // A fresh application folder (after stop(), or the first time); its data folder.
    Q_INVOKABLE QString prepare();
    // Starts a fake care server on 127.0.0.1, trusted through the test authority; every action
    // without a reply set is refused.
    Q_INVOKABLE bool startServer();
    // Starts the demo care server instead (the demo facility, as scripts/run.sh serves it), with
    // a certificate of an authority of its own that VARDEON_EXTRA_CA_FILE names. It keeps no
    // record of requests and takes no replies set by a test.
    Q_INVOKABLE bool startDemoServer();
    // The settings file the facade reads at start: "KEY::value" per entry. With a running server
    // and no MOBILE_URL given, the server is the configured endpoint.
    Q_INVOKABLE bool writeSettings(const QVariantMap &settings);
    // The users, the role groups' feature rights and the support contacts, as the configuration
    // replies leave them: users are {name, code, roleGroup, roleCode, pin, password}; rights map
    // a role group to {feature: permission}. They are encrypted under the device key, so they
    // are written by start(), once the facade has made its settings store, before the root QML
    // file is built.
    Q_INVOKABLE void writeSession(const QVariantList &users, const QVariantMap &rights);
    // A grey PNG of the given size at a path below the data folder; its absolute path.
    Q_INVOKABLE QString writePng(const QString &relativePath, int width, int height, int grey = 128);
    // The server's answer to an action: accepted with responseData data, or refused.
    Q_INVOKABLE void setServerReply(const QString &action, const QJsonObject &data);
    Q_INVOKABLE void setServerRefusal(const QString &action, const QString &message);
    // A grey PNG served at path (a file download).
    Q_INVOKABLE void servePng(const QString &path, int width, int height, int grey = 128);
    // After start(): the facility's paper types (blank prescription paper, two admission forms)
    // with a form image each, loaded by the facade; false when they did not load.
    Q_INVOKABLE bool loadPaperTypes();
    // A value of the facade's settings store, by key (empty without a facade).
    Q_INVOKABLE QString setting(const QString &key) const;
    // Sets and stores a value of the facade's settings store.
    Q_INVOKABLE void setSetting(const QString &key, const QString &value);
    // The actions the server received, in order.
    Q_INVOKABLE QStringList serverActions() const;
    // The requests of one action in the order they came, each the map of its query and form
    // items.
    Q_INVOKABLE QVariantList serverRequests(const QString &action) const;
    // For the server's replies, once the facade runs: a users record with the PIN encrypted
    // under the device's key and the password as its hash, and the configuration's master PINs
    // ([role group, role code, PIN] records) as the "masterData" text.
    Q_INVOKABLE QJsonObject serverUser(const QString &name, const QString &code, const QString &roleGroup,
        const QString &roleCode, const QString &pin, const QString &password) const;
    Q_INVOKABLE QString serverMasterPins(const QVariantList &records) const;
    // Moves the clocks of the facade's login and unlock throttles ms ahead of the real ones (until
    // stop()), so that a test sees a wait end without waiting.
    Q_INVOKABLE void passTime(int ms);
    // The application folder (and device root) of the facade; null before prepare(). Not for QML.
    FacadeFixture *fixture() const { return m_fixture.get(); }

    // The facade and the root QML file over it, a child of parent; null when it does not build.
    Q_INVOKABLE QQuickItem *start(QQuickItem *parent);
    Q_INVOKABLE void stop();
    // The in-process restart: the root item and the facade go, a new facade starts on the same
    // folder and a new root QML file over it; the server stays.
    Q_INVOKABLE QQuickItem *restart(QQuickItem *parent);

signals:
    // The server received a request for action (before the facade has its answer).
    void serverRequestReceived(const QString &action);
    void facadeChanged();
    void folderChanged();
    void serverChanged();
    void onlineChanged();

private:
    void startFacade();
    void stopRoot();
    bool writeSessionFiles();

    QQmlEngine *m_engine;
    // The clock of the facade's login and unlock throttles.
    class AheadClock;
    std::unique_ptr<AheadClock> m_loginClock;
    std::unique_ptr<FakeCareServer> m_server;
    std::unique_ptr<TestCertificates> m_demoAuthority;
    std::unique_ptr<QTemporaryDir> m_demoFolder;
    std::unique_ptr<FacadeFixture> m_fixture;
    TabletAdapter *m_facade = nullptr;
    QQmlContext *m_context = nullptr;
    QQuickItem *m_root = nullptr;
    bool m_online = true;
    QVariantList m_users;
    QVariantMap m_rights;
    bool m_sessionPending = false;
};
