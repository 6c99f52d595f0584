#include "startup.h"

#include "allocatorlimits.h"
#include "appversion.h"
#include "buspolicy.h"
#include "controller.h"
#include "epaperstats.h"
#include "folderclosing.h"
#include "grayscalledimage.h"
#include "logger.h"
#include "platformpaths.h"
#include "programfolders.h"
#include "qmlpreload.h"
#include "qtenvironment.h"
#include "restartnotifier.h"
#include "restartsplash.h"
#include "rmusersettings.h"
#include "snapshot.h"
#include "startupwarmup.h"
#include "tabletadapter.h"
#include "tabletwindow.h"
#include "vardeonguard.h"
#include "view.h"
#include "yomokeyboard.h"
#ifndef VARDEON_DEVICE_BUILD
#include "inkoverlay.h"
#include "mousepen.h"
#include "restartcurtain.h"
#endif

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <memory>

#include <dirent.h>
#include <unistd.h>

// Resources of a static library are registered by hand (outside any namespace).
static void initResources()
{
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(qml);
}

namespace {

const QString qt_version = QString::fromLatin1(qVersion());
const QString BuildQtVersion = QStringLiteral("5.11.3");
const QString ServiceName = QStringLiteral("com.olvenra.vardeon");
const QString BusConnectionName = QStringLiteral("vardeon-system-bus");
constexpr int RestartExitCode = 2;
constexpr int StartupFailure = 1;
constexpr int ShowWindowDelayMs = 1000;

#ifndef VARDEON_DEVICE_BUILD
// The last frame of a pass that ends in a restart, on the screen until the next pass's main
// window has drawn.
using HeldFrame = std::unique_ptr<RestartCurtain>;
#else
// The panel keeps its last image by itself.
struct HeldFrame
{
};
#endif

void registerQmlTypes()
{
    qmlRegisterType<YomoKeyboard>("YomoKeyboard", 1, 0, "YomoKeyboard");
    qmlRegisterType<TabletWindow>("EPaper", 1, 0, "TabletWindow");
    qmlRegisterType<GrayScalledImage>("GrayScalledImage", 1, 0, "GrayScalledImage");
}

// Installs the bus policy when the file is missing; the bus then reloads it on a thread of its
// own, which reloaded makes ready (left invalid when the file was there). False only when the
// policy itself cannot be read from the program's resources.
bool installBusPolicy(const QString &resource, std::future<void> &reloaded)
{
    if (exists(confpath()))
        return true;
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open dbus configuration file";
        return false;
    }
    const QByteArray policy = source.readAll() + '\n';
    QFile target(confpath());
    if (target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        target.write(policy);
    target.close();
    reloaded = std::async(std::launch::async, BusPolicy::reloadSystemBus);
    return true;
}

// The objects of one pass, destroyed in reverse order of construction.
struct Pass
{
    std::unique_ptr<QGuiApplication> application;
    std::unique_ptr<StartupWarmUp> warmUp;
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QmlPreload> preload;
    std::unique_ptr<View> view;

    ~Pass()
    {
        view.reset();
        preload.reset();
        engine.reset();
        controller.reset();
        if (bus) {
            bus.reset();
            QDBusConnection::disconnectFromBus(BusConnectionName);
        }
        warmUp.reset();
        application.reset();
    }
};

int runPass(int &argc, char **argv, const StartupOptions &options, HeldFrame &heldFrame)
{
    setupQtEnvironment();
    registerQmlTypes();

    Pass pass;
    pass.application = std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vardeon"));
    QCoreApplication::setOrganizationName(QStringLiteral("Olvenra"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("Pendrith"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARDEON_VERSION_TEXT));
    initResources();
    pass.warmUp = std::make_unique<StartupWarmUp>();

    // After an in-process restart its message stays on the panel while this start is built.
    std::unique_ptr<RestartSplash> splash;
    const QString restartMessage = RestartNotifier::instance()->takeRestartMessage();
    if (!restartMessage.isEmpty())
        splash
            = std::make_unique<RestartSplash>(restartMessage, QGuiApplication::primaryScreen()->geometry());

    std::future<void> policyReloaded;
    if (!installBusPolicy(options.policyResource, policyReloaded))
        return StartupFailure;

    if (exists(pngpath()))
        remove_fb_png();
    qDebug() << "Generating png from framebuffer...";
    std::future<int> pending = fb2png_defaults_started();
    // Meanwhile the QML engine: its loader thread reads the user interface's types while the
    // bus, the facade and the fonts are set up. Nothing here reaches outside the process.
    pass.engine = std::make_unique<QQmlApplicationEngine>();
    pass.preload = std::make_unique<QmlPreload>(
        *pass.engine, options.moduleImports, QList<QUrl> { options.qmlSource } + options.firstPages);
    const int snapshot = pending.get();
    // The bus has its new policy before the service name is asked for.
    if (policyReloaded.valid())
        policyReloaded.get();
    if (snapshot != 0) {
        qDebug() << "Failed:" << snapshot;
        return StartupFailure;
    }

    pass.bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SystemBus, BusConnectionName));
    if (!pass.bus->isConnected()) {
        qWarning() << "Failed to connect to system bus." << pass.bus->lastError().message();
        return StartupFailure;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registration
        = pass.bus->interface()->registerService(ServiceName, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (!registration.isValid()) {
        qWarning() << registration.error().message();
        return StartupFailure;
    }
    // A valid reply may still say that another connection owns the name.
    if (registration.value() != QDBusConnectionInterface::ServiceRegistered) {
        qWarning() << "Service name" << ServiceName << "is owned by another program";
        return StartupFailure;
    }
    qDebug() << "Successfully registered com.olvenra.vardeon service";

    pass.controller = std::make_unique<Controller>(pass.application.get());
    if (!pass.bus->registerObject(
            QStringLiteral("/"), pass.application.get(), QDBusConnection::ExportAdaptors))
        qWarning() << "Failed to register object";
    pass.controller->relayInputOn(*pass.bus);

    qInstallMessageHandler(messageHandler);

    qInfo() << "Starting Vardeon";
    std::unique_ptr<TabletAdapter> facade = std::make_unique<TabletAdapter>();
    tablet_adapter = facade.get();
    struct FacadeRelease
    {
        std::unique_ptr<TabletAdapter> &facade;
        Pass &pass;
        ~FacadeRelease()
        {
            // The pages go before the facade they are bound to.
            pass.view.reset();
            pass.preload.reset();
            pass.engine.reset();
            // The facade goes first; pool tasks of the surviving order manager may still use
            // the stores, so they finish before the stores are deleted. The next pass's
            // facade creates new ones.
            facade.reset();
            tablet_adapter = nullptr;
            QThreadPool::globalInstance()->waitForDone();
            delete epaper_settings;
            epaper_settings = nullptr;
            delete epaper_stats;
            epaper_stats = nullptr;
        }
    } facadeRelease { facade, pass };

    installAppDefaultFont();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    pass.view = std::make_unique<View>(pass.engine.get(), pass.controller.get(), screen);
    connectViewToFacade(*pass.view, *facade);
#ifndef VARDEON_DEVICE_BUILD
    connectDesktopPen(*pass.view);
#endif

    QQmlContext *context = pass.view->rootContext();
    context->setContextProperty(QStringLiteral("screenGeometry"), screen);
    context->setContextProperty(QStringLiteral("applicationDirPath"), PlatformPaths::dataDir());
    context->setContextProperty(QStringLiteral("tabletAdapter"), tablet_adapter);
    context->setContextProperty(QStringLiteral("tabletView"), pass.view.get());
    context->setContextProperty(QStringLiteral("EPD_DEVELOPER_MODE"), 0);
    context->setContextProperty(QStringLiteral("WARN_BATTERY_LEVEL"), 20);
    context->setContextProperty(QStringLiteral("LOW_BATTERY_LEVEL"), 15);
    context->setContextProperty(QStringLiteral("CRITICAL_BATTERY_LEVEL"), 12);
    pass.view->setSource(options.qmlSource);

    QQuickItem *root = pass.view->rootObject();
    if (!root || root->children().isEmpty()) {
        qDebug() << "Nothing to display";
        return StartupFailure;
    }

    QObject::connect(pass.engine.get(), &QQmlEngine::quit, pass.application.get(), &QCoreApplication::quit);

    auto *keyboard = root->findChild<YomoKeyboard *>(QStringLiteral("yomokeyboard"));
    if (!keyboard) {
        qDebug() << "No yomokeyboard";
        return StartupFailure;
    }
    keyboard->setView(pass.view.get());
    keyboard->setConnection(*pass.bus);
    if (!pass.bus->registerObject(QStringLiteral("/yomokeyboard"), keyboard,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        qCritical() << "Unable to register yomokeyboard at DBus";
        return StartupFailure;
    }

    qDebug() << "PID: " << QCoreApplication::applicationPid();
    qDebug() << "Files open: " << get_num_fds();

    View *view = pass.view.get();
    QTimer::singleShot(ShowWindowDelayMs, view, [view, &splash, &heldFrame] {
        qDebug() << "Showing main window";
        view->show();
#ifndef VARDEON_DEVICE_BUILD
        // What covers the screen until now goes once the window has drawn its page over it.
        auto *firstFrame = new QObject(view);
        QObject::connect(view, &QQuickWindow::frameSwapped, firstFrame, [firstFrame, &splash, &heldFrame] {
            splash.reset();
            heldFrame.reset();
            firstFrame->deleteLater();
        });
#else
        Q_UNUSED(heldFrame)
        splash.reset();
#endif
    });

    emit RestartNotifier::instance()->applicationStarted();
    qDebug() << "Starting main event loop";
    const int code = QGuiApplication::exec();
    emit RestartNotifier::instance()->applicationEnding();
#ifndef VARDEON_DEVICE_BUILD
    // The restarting page stays on the screen while this application object goes and the next
    // one is built. A window not shown yet leaves what covers the screen in place.
    if (code == RestartExitCode && view->isVisible())
        heldFrame = std::make_unique<RestartCurtain>(view->grabWindow(), view->geometry());
#endif
    return code;
}

} // namespace

void connectViewToFacade(View &view, TabletAdapter &facade)
{
    QObject::connect(&view, &View::penEvent, &facade, &TabletAdapter::epaper_tablet_event);
    QObject::connect(&view, &View::penMoved, &facade, &TabletAdapter::imageAreaClicked);
    QObject::connect(&view, &View::powerKeyHeld, &facade, &TabletAdapter::powerButtonPressed);
}

#ifndef VARDEON_DEVICE_BUILD
void connectDesktopPen(View &view)
{
    new MousePen(&view);
    auto *overlay = new InkOverlay(view.contentItem());
    QObject::connect(&view, &View::inkEnabledChanged, overlay, &InkOverlay::clear);
}
#endif

QString confpath()
{
    return BusPolicy::policyFolder() + QStringLiteral("/com.olvenra.vardeon.conf");
}

int runApplication(int &argc, char **argv, const StartupOptions &options)
{
    // However the program ends, the log's last lines are written (within a bound) before the
    // program's static objects go.
    struct LogDrain
    {
        ~LogDrain() { Logger::waitForHandlerWritten(Logger::ExitWaitMs); }
    } logDrain;
    if (!AllocatorLimits::tablet().apply())
        qWarning() << "runApplication: the allocator kept a heap for each thread";
    if (qt_version != BuildQtVersion)
        qDebug().noquote() << QStringLiteral("Version mismatch, Runtime: ") + qt_version
                + QStringLiteral(", Build: ") + BuildQtVersion;

    // What is logged before the application object exists goes to the day's log file of this
    // version, as every start's log.
    QCoreApplication::setApplicationVersion(QStringLiteral(VARDEON_VERSION_TEXT));
    VardeonGuard guard(VardeonGuard::applicationKey());
    // Without a guard no second instance could be told: the program does not start. The reason
    // goes to the daily log as well, where the device's people look: a start by the device's
    // own start-up has nobody reading its standard error stream.
    if (!guard.isUsable()) {
        const QString refusal
            = QStringLiteral("runApplication: not started, the single-instance guard cannot be used: ")
            + guard.error();
        qCritical().noquote() << refusal;
        Logger::messageHandler(QtCriticalMsg, QMessageLogContext(), refusal);
        return StartupFailure;
    }
    if (!guard.tryToRun()) {
        qInfo() << "another instance of application is running, make sure it is closed";
        return 0;
    }

    // Folders and files an older build made open to every account: the data folder holds
    // residents' orders and the logs name users and residents. Only the program's own folders:
    // with no program folder known, nothing is touched. They are closed beside the start, which
    // does not wait for their disk (a change of mode is a write): a disk that does not answer
    // holds neither the bus name nor the first page. Each folder is closed before what it holds
    // is listed, so what the start writes meanwhile lies in a closed folder once the disk
    // answers. A folder that stays open is said in the day's log, where the device's people
    // look, whenever the walk gets to it.
    const FolderClosing closing(ProgramFolders::own().privateDirs(), [](const QString &folder) {
        Logger::messageHandler(QtWarningMsg, QMessageLogContext(),
            QStringLiteral("runApplication: not everything in %1 could be closed to other accounts")
                .arg(folder));
    });

    HeldFrame heldFrame;
    for (;;) {
        const int code = runPass(argc, argv, options, heldFrame);
        if (code != RestartExitCode)
            return code;
    }
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Logger::messageHandler(type, context, text);
}

void installAppDefaultFont()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Rubik-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning() << "installAppDefaultFont: the bundled font could not be loaded";
        return;
    }
    qInfo() << "installAppDefaultFont:" << families.first();
    QGuiApplication::setFont(QFont(families.first()));
}

int get_num_fds()
{
    const QByteArray path = QStringLiteral("/proc/%1/fd/").arg(getpid()).toLocal8Bit();
    DIR *dir = opendir(path.constData());
    if (!dir)
        return 0;
    int count = 0;
    while (readdir(dir))
        ++count;
    closedir(dir);
    return count;
}
