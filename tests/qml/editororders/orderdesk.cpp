// A real order manager, on its own data folder and talking to a fake care server, behind the
// stand-in facade of the editor tests; reached from QML as the singleton OrderDesk (module
// "EditorOrders" 1.0). Each test starts a desk and stops it again.
#include "facadeorderrelay.h"
#include "fakecareserver.h"
#include "faketabletadapter.h"
#include "filemanager.h"
#include "inkpoints.h"
#include "orderstestenv.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace {

// The facade's scale from panel pixels to page units.
constexpr float kScaleX = 720.0f / 1404.0f;
constexpr float kScaleY = 932.0f / 1872.0f;

class OrderDesk : public QObject
{
    Q_OBJECT

public:
    explicit OrderDesk(QQmlEngine *engine)
        : m_context(engine->rootContext())
        , m_facade(qobject_cast<FakeTabletAdapter *>(
              engine->rootContext()->contextProperty(QStringLiteral("tabletAdapter")).value<QObject *>()))
    {
    }

    // A fresh data folder, order manager and server. With serverUp false the orders go to an
    // address where nothing listens.
    Q_INVOKABLE bool start(bool serverUp)
    {
        stop();
        if (!m_facade)
            return false;
        m_env = std::make_unique<OrdersTestEnv>();
        m_server = std::make_unique<FakeCareServer>();
        if (!m_env->isValid() || !m_server->start())
            return false;
        m_server->setDefaultResponse(FakeCareServer::Response::accepted());
        connect(m_server.get(), &FakeCareServer::requestReceived, this, [this] { noteOrderFiles(); });
        m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL),
            serverUp ? m_server->url().toString() : QStringLiteral("https://127.0.0.1:1/api/index.php"));
        m_env->setSetting(SETTINGS_KEYS_TO_STR.value(USER_CODE), QStringLiteral("U1"));
        m_orders = std::make_unique<TransactionManager>(m_env->dataDir());
        m_orders->setImgDimension(kScaleX, kScaleY);
        m_orders->setOrderTimeouts(5000, 5000);
        m_relay = std::make_unique<FacadeOrderRelay>(m_facade, m_orders.get());
        // The pages find the order manager's images (rendered ink, forms) under the data folder.
        m_pagesDataDir = m_context->contextProperty(QStringLiteral("applicationDirPath"));
        m_context->setContextProperty(QStringLiteral("applicationDirPath"), m_env->dataDir());
        return true;
    }

    Q_INVOKABLE void stop()
    {
        if (m_pagesDataDir.isValid())
            m_context->setContextProperty(QStringLiteral("applicationDirPath"), m_pagesDataDir);
        m_pagesDataDir = QVariant();
        m_relay.reset();
        m_orders.reset();
        m_server.reset();
        m_env.reset();
        m_atRequest.clear();
    }

    // A pen stroke of `points` points from (x, y) to the right, 10 pixels apart, as the main
    // window reports it to the facade: press, moves, release.
    Q_INVOKABLE void stroke(int x, int y, int points)
    {
        for (int i = 0; i < points; ++i) {
            const QPoint at(x + 10 * i, y);
            if (i == 0)
                emit m_facade->epaper_tablet_event(at, QEvent::TabletPress);
            else if (i == points - 1)
                emit m_facade->epaper_tablet_event(at, QEvent::TabletRelease);
            else
                emit m_facade->imageAreaClicked(at, QEvent::TabletMove);
        }
    }

    // The ink point text of such a stroke: each segment as its two end points.
    Q_INVOKABLE QString strokeText(int x, int y, int points) const
    {
        QString text;
        for (int i = 1; i < points; ++i)
            text += InkPoints::pointText(QPoint(x + 10 * (i - 1), y), kScaleX, kScaleY)
                + InkPoints::pointText(QPoint(x + 10 * i, y), kScaleX, kScaleY);
        return text;
    }

    Q_INVOKABLE QString uploadText(const QString &committed) const
    {
        return InkPoints::uploadText(committed);
    }

    // The file names of a folder of the data folder ("prescriptionOrders", "admissionOrders").
    Q_INVOKABLE QStringList files(const QString &folder) const
    {
        return m_env ? QDir(m_env->dataDir() + folder).entryList(QDir::Files, QDir::Name) : QStringList();
    }

    Q_INVOKABLE QString readFile(const QString &folder, const QString &name, bool decrypt) const
    {
        return m_env
            ? FileManager::readFile(m_env->dataDir() + folder + QLatin1Char('/') + name, decrypt, false)
            : QString();
    }

    Q_INVOKABLE int requestCount() const { return m_server ? m_server->requestCount() : 0; }
    Q_INVOKABLE QString requestAction(int index) const
    {
        return m_server && index < m_server->requestCount() ? m_server->requests().at(index).action
                                                            : QString();
    }
    Q_INVOKABLE QString requestItem(int index, const QString &key) const
    {
        return m_server && index < m_server->requestCount() ? m_server->requests().at(index).bodyItem(key)
                                                            : QString();
    }
    // The order files as they were when request `index` arrived: "<folder>/<name>" to text,
    // for the committed ink files and the admission book files (decrypted).
    Q_INVOKABLE QVariantMap filesAtRequest(int index) const { return m_atRequest.value(index); }

private:
    void noteOrderFiles()
    {
        QVariantMap files;
        for (const QString &folder :
            { QStringLiteral("prescriptionOrders"), QStringLiteral("admissionOrders") }) {
            const QString path = m_env->dataDir() + folder;
            for (const QString &name :
                QDir(path).entryList({ QStringLiteral("*.sbin"), QStringLiteral("*.ajbin") }, QDir::Files))
                files.insert(folder + QLatin1Char('/') + name,
                    FileManager::readFile(
                        path + QLatin1Char('/') + name, name.endsWith(QLatin1String(".ajbin")), false));
        }
        m_atRequest.append(files);
    }

    QQmlContext *m_context;
    FakeTabletAdapter *m_facade = nullptr;
    QVariant m_pagesDataDir;
    std::unique_ptr<OrdersTestEnv> m_env;
    std::unique_ptr<FakeCareServer> m_server;
    std::unique_ptr<TransactionManager> m_orders;
    std::unique_ptr<FacadeOrderRelay> m_relay;
    QList<QVariantMap> m_atRequest;
};

void registerOrderDesk()
{
    qmlRegisterSingletonType<OrderDesk>("EditorOrders", 1, 0, "OrderDesk",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new OrderDesk(engine); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOrderDesk)

#include "orderdesk.moc"
