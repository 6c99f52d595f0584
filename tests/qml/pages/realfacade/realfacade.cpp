// The real facade for page load tests, reached from QML as the singleton RealFacade (module
// "RealFacadeHost" 1.0): a TabletAdapter on a temporary application folder with an order
// manager of its own and a recorder in place of the process control. show() builds the
// application's root QML file in a context whose "tabletAdapter" is that facade.
#include "../../../facade/facadefixture.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace {

class RealFacade : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *facade READ facade CONSTANT)

public:
    explicit RealFacade(QQmlEngine *engine)
        : m_engine(engine)
    {
        m_fixture = std::make_unique<FacadeFixture>();
        m_facade = m_fixture->start();
    }

    ~RealFacade() override
    {
        delete m_context;
        m_fixture->stop();
    }

    QObject *facade() const { return m_facade; }

    // The root QML file over the real facade, as a child of parent; null when it does not build.
    Q_INVOKABLE QQuickItem *show(QQuickItem *parent)
    {
        delete m_context;
        m_context = new QQmlContext(m_engine->rootContext());
        m_context->setContextProperty(QStringLiteral("tabletAdapter"), m_facade);
        m_context->setContextProperty(QStringLiteral("applicationDirPath"), m_fixture->dataDir());
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/main.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create(m_context));
        if (!root) {
            qWarning() << component.errorString();
            return nullptr;
        }
        QQmlEngine::setObjectOwnership(root, QQmlEngine::JavaScriptOwnership);
        root->setParentItem(parent);
        return root;
    }

private:
    QQmlEngine *m_engine;
    std::unique_ptr<FacadeFixture> m_fixture;
    TabletAdapter *m_facade = nullptr;
    QQmlContext *m_context = nullptr;
};

void registerRealFacade()
{
    qmlRegisterSingletonType<RealFacade>("RealFacadeHost", 1, 0, "RealFacade",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new RealFacade(engine); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerRealFacade)

#include "realfacade.moc"
