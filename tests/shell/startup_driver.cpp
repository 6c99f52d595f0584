// Runs the tablet application's entry point the way the Vardeon program does, with a few
// test controls:
//   --app-dir DIR    the program folder (logs, settings)
//   --restarts N     the facade restarts the application N times, each time 1200 ms after
//                    the pass started (the window is shown after 1000 ms)
//   --qml URL        root QML document instead of qrc:/main.qml
//   --policy PATH    bus policy resource instead of the built-in one
//   --survivor       keeps an object alive across restarts whose timer logs "survivor tick"
//                    once in every pass
//   --pool-task      each restart leaves a task on the global thread pool that is still
//                    working when the event loop ends and then writes to the stores
//   --drop-policy    each restart first deletes the installed bus policy file
//   --order-manager  creates the process-wide order manager in the first pass and logs
//                    "order manager tick N" at its first idle queue tick of pass N
//   --bold-font      logs "bold text font: FAMILY" as the event loop of each pass starts: the
//                    family that a bold check box label of the pages is drawn in
// As the event loop of each pass starts it logs what the panel shows ("shown at the start of
// the loop: ...").
#include "buspolicy.h"
#include "epaperstats.h"
#include "platformpaths.h"
#include "restartnotifier.h"
#include "rmusersettings.h"
#include "startup.h"
#include "tabletadapter.h"
#include "transactionmanager.h"
#include "view.h"

#include <QDebug>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <cstring>

namespace {

// Lives for the whole process like the order manager: its timer belongs to one application
// object at a time and is re-armed for each.
class Survivor : public QObject
{
public:
    Survivor()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { qInfo() << "survivor tick" << ++m_ticks; });
        connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, this,
            [this] { m_timer.start(); });
        connect(RestartNotifier::instance(), &RestartNotifier::applicationEnding, this,
            [this] { m_timer.stop(); });
    }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    StartupOptions options;
    int restarts = 0;
    bool survivor = false;
    bool poolTask = false;
    bool dropPolicy = false;
    bool orderManager = false;
    bool boldFont = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--app-dir") && hasValue)
            PlatformPaths::setApplicationDir(QString::fromLocal8Bit(argv[++i]));
        else if (!std::strcmp(argv[i], "--restarts") && hasValue)
            restarts = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--qml") && hasValue)
            options.qmlSource = QUrl(QString::fromLocal8Bit(argv[++i]));
        else if (!std::strcmp(argv[i], "--policy") && hasValue)
            options.policyResource = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--survivor"))
            survivor = true;
        else if (!std::strcmp(argv[i], "--pool-task"))
            poolTask = true;
        else if (!std::strcmp(argv[i], "--drop-policy"))
            dropPolicy = true;
        else if (!std::strcmp(argv[i], "--order-manager"))
            orderManager = true;
        else if (!std::strcmp(argv[i], "--bold-font"))
            boldFont = true;
    }

    std::unique_ptr<Survivor> keeper;
    if (survivor)
        keeper = std::make_unique<Survivor>();
    // A pool task that is released only once the event loop has ended, like a page render
    // of the order manager finishing during the restart.
    QSemaphore loopEnded;
    QObject restarter;
    QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationEnding, &restarter,
        [&loopEnded] { loopEnded.release(); });
    QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &restarter,
        [&restarts, &loopEnded, poolTask, dropPolicy] {
            if (restarts <= 0)
                return;
            --restarts;
            QTimer::singleShot(1200, [&loopEnded, poolTask, dropPolicy] {
                if (dropPolicy)
                    QFile::remove(BusPolicy::policyFolder() + QStringLiteral("/com.olvenra.vardeon.conf"));
                if (poolTask) {
                    loopEnded.tryAcquire(loopEnded.available());
                    QThreadPool::globalInstance()->start([&loopEnded] {
                        loopEnded.acquire();
                        (*epaper_settings)[QStringLiteral("DRIVER_POOL_TASK")] = QStringLiteral("1");
                        epaper_stats->setValue(QStringLiteral("DRIVER_POOL_TASK"), 1);
                        qInfo() << "pool task wrote the stores";
                    });
                }
                if (tablet_adapter)
                    tablet_adapter->restart();
            });
        });

    // What the panel shows as the event loop of a pass starts, before the main window is shown.
    QObject windowWatcher;
    QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &windowWatcher, [] {
        QStringList shown;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (!quick || !quick->isVisible())
                continue;
            auto *text = quick->contentItem()->findChild<QQuickItem *>(QStringLiteral("restartingMessage"));
            shown << (text ? text->property("text").toString() : QStringLiteral("a window"));
        }
        qInfo().noquote() << "shown at the start of the loop:"
                          << (shown.isEmpty() ? QStringLiteral("nothing") : shown.join(QStringLiteral(", ")));
    });

    // A bold check box label like those of the print question, made by the engine of the pages.
    QObject fontWatcher;
    if (boldFont) {
        QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &fontWatcher, [] {
            QString family = QStringLiteral("none");
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                auto *view = qobject_cast<View *>(window);
                if (!view)
                    continue;
                QQmlComponent component(view->engine());
                component.setData(
                    "import QtQuick 2.11\nimport \"qrc:/Resources\"\n"
                    "RMCheckBox { font.bold: true; font.pixelSize: 36; text: \"Print a copy\" }",
                    QUrl(QStringLiteral("qrc:/boldprobe.qml")));
                const std::unique_ptr<QObject> box(component.create());
                const auto *label = box ? box->property("contentItem").value<QQuickItem *>() : nullptr;
                if (label)
                    family = QFontInfo(label->property("font").value<QFont>()).family();
            }
            qInfo().noquote() << "bold text font:" << family;
        });
    }

    // The real order manager outlives the restarts like in the application: its queue timer
    // must tick in every pass.
    int pass = 0;
    bool tickedThisPass = false;
    QObject orderWatcher;
    if (orderManager) {
        QObject::connect(RestartNotifier::instance(), &RestartNotifier::applicationStarted, &orderWatcher,
            [&pass, &tickedThisPass, &orderWatcher] {
                ++pass;
                tickedThisPass = false;
                if (pass > 1)
                    return;
                TransactionManager *manager = TransactionManager::instance();
                manager->setQueueIdleInterval(50);
                QObject::connect(manager, &TransactionManager::pendingOrdersFinished, &orderWatcher,
                    [&pass, &tickedThisPass](bool drained) {
                        if (!drained || tickedThisPass)
                            return;
                        tickedThisPass = true;
                        qInfo() << "order manager tick" << pass;
                    });
            });
    }

    int fakeArgc = 1;
    return runApplication(fakeArgc, argv, options);
}
