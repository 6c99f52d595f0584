/*
 * Provides the setup that Qt Quick Test calls back into, and the harness object that tests reach
 * from QML. applicationAvailable is called once the application object exists, before any engine:
 * it loads resources, makes a temporary application folder with a data subfolder and registers the
 * QML types. qmlEngineAvailable routes each engine's warnings into one mutex-guarded list and
 * gives the engine fresh objects as context properties. The harness empties that list through
 * takeQmlWarnings, and finish checks what is left after the tests return, so any warning not taken
 * turns a passing run into exit code 1.
 */
#include "quicktestsetup.h"

#include "faketabletadapter.h"
#include "faketabletview.h"
#include "grayscalledimage.h"
#include "logcapture.h"
#include "startup.h"
#include "tabletwindow.h"
#include "yomokeyboard.h"

#include <QDir>
#include <QGuiApplication>
#include <QJSValue>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRect>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE must be used at global scope; it
// makes the qml, shell and test-support resources reachable under qrc.
static void initTestResources()
{
    Q_INIT_RESOURCE(qml);
    Q_INIT_RESOURCE(shell);
    Q_INIT_RESOURCE(quicktestsupport);
}

namespace {

// Guards recordedWarnings, which the engine's signal appends to and which the harness and finish
// empty or read.
QMutex warningsLock;
QStringList recordedWarnings;
// Made in applicationAvailable and removed with the process's static objects; until it exists the
// harness's dataDir is empty.
std::unique_ptr<QTemporaryDir> appDir;

// Connected to QQmlEngine::warnings, so every engine of the run feeds the one list.
void recordWarnings(const QList<QQmlError> &warnings)
{
    QMutexLocker locker(&warningsLock);
    for (const QQmlError &warning : warnings)
        recordedWarnings.append(warning.toString());
}

// A property's value as a plain value: a JavaScript value (of a var property) as the variant it
// converts to, which is a copy and compares by value.
QVariant plainValue(const QVariant &value)
{
    // A var property reads back as a QJSValue; toVariant turns, for example, a JavaScript array
    // into a QVariantList, so later comparisons see its contents.
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

bool holdsObject(const QVariant &value)
{
    // True for any pointer to a QObject or a subclass, null pointers included, since the type and
    // not the value is tested.
    return QMetaType::typeFlags(value.userType()).testFlag(QMetaType::PointerToQObject);
}

} // namespace

QuickTestSetup::QuickTestSetup() = default;

void QuickTestSetup::applicationAvailable()
{
    initTestResources();
    // Each run gets its own folder; "data" is made at once so tests can write into dataDir before
    // anything else creates it.
    appDir = std::make_unique<QTemporaryDir>();
    QDir(appDir->path()).mkpath(QStringLiteral("data"));
    qmlRegisterType<YomoKeyboard>("YomoKeyboard", 1, 0, "YomoKeyboard");
    qmlRegisterType<TabletWindow>("EPaper", 1, 0, "TabletWindow");
    qmlRegisterType<GrayScalledImage>("GrayScalledImage", 1, 0, "GrayScalledImage");
    installAppDefaultFont();
    // Connections handlers are written "onSignal: ..." for the device's Qt; a newer Qt on the host
    // would call each of them deprecated.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.connections.warning=false"));
}

void QuickTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    // Every warning of the engine (errors in bindings and handlers, failed assignments, unknown
    // properties) is recorded; it is still printed as well.
    QObject::connect(engine, &QQmlEngine::warnings, engine, recordWarnings);
    // Test-only QML modules are looked up under this resource path.
    engine->addImportPath(QStringLiteral("qrc:/vardeontest"));
    // Parented to the engine, so each test file's engine gets its own objects and they are deleted
    // with it.
    auto *adapter = new FakeTabletAdapter(engine);
    // The view emits its presses through the adapter, so the adapter must exist first.
    auto *view = new FakeTabletView(adapter, engine);
    auto *harness = new QuickTestHarness(engine);
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("tabletAdapter"), adapter);
    context->setContextProperty(QStringLiteral("tabletView"), view);
    context->setContextProperty(QStringLiteral("harness"), harness);
    context->setContextProperty(QStringLiteral("screenGeometry"), QRect(0, 0, 1404, 1872));
    // dataDir ends in a slash, so pages that append file names to applicationDirPath land in the
    // run's data folder.
    context->setContextProperty(QStringLiteral("applicationDirPath"), harness->dataDir());
    context->setContextProperty(QStringLiteral("EPD_DEVELOPER_MODE"), 0);
    context->setContextProperty(QStringLiteral("WARN_BATTERY_LEVEL"), 20);
    context->setContextProperty(QStringLiteral("LOW_BATTERY_LEVEL"), 15);
    context->setContextProperty(QStringLiteral("CRITICAL_BATTERY_LEVEL"), 12);
}

int QuickTestSetup::finish(int testsResult)
{
    // Taken under the same lock as the engine's appends. Example: tests returning 0 with one
    // warning left give 1; tests returning 3 keep 3.
    QMutexLocker locker(&warningsLock);
    if (recordedWarnings.isEmpty())
        return testsResult;
    QTextStream err(stderr);
    err << "FAIL: QML warnings that no test expected:\n";
    for (const QString &warning : qAsConst(recordedWarnings))
        err << "  " << warning << '\n';
    // A failing result is kept as it is; only a passing 0 becomes 1.
    return testsResult ? testsResult : 1;
}

QuickTestHarness::QuickTestHarness(QObject *parent)
    : QObject(parent)
{
}

QuickTestHarness::~QuickTestHarness() = default;

QString QuickTestHarness::dataDir() const
{
    return appDir ? appDir->path() + QStringLiteral("/data/") : QString();
}

QString QuickTestHarness::screenshotDir() const
{
    // A non-empty VARDEON_SCREENSHOT_DIR wins; otherwise <temp>/screenshots is used.
    const QString dir = qEnvironmentVariable("VARDEON_SCREENSHOT_DIR");
    return dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/screenshots") : dir;
}

QString QuickTestHarness::saveScreenshot(QQuickItem *item, const QString &name)
{
    // Refuses a null item, an empty name, or a folder that cannot be made; mkpath also succeeds
    // when the folder exists.
    if (!item || name.isEmpty() || !QDir().mkpath(screenshotDir()))
        return QString();
    // grabToImage returns null when the grab cannot be started.
    const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
    if (!grab)
        return QString();
    // The spy exists before the image is checked, so a ready signal arriving during the wait is
    // caught; a non-null image counts as already done.
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    // Waits up to 10 seconds; the spy's wait runs the event loop, which lets the window render the
    // grab.
    if (grab->image().isNull() && !ready.wait(10000))
        return QString();
    const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    // Saved as PNG by the file suffix; the path comes back only when the save succeeds.
    return grab->image().save(path) ? path : QString();
}

void QuickTestHarness::settle(QQuickItem *item)
{
    // grabWindow renders synchronously, polishing items first so positioners lay out; the image
    // itself is discarded.
    if (item && item->window())
        item->window()->grabWindow();
}

QObject *QuickTestHarness::find(QObject *root, const QString &objectName) const
{
    // Breadth first over both trees: QObject children, and the visual children that a Repeater,
    // a view or a reparented content item hold without owning them.
    QList<QObject *> queue { root };
    // Stops an object that is reachable through both trees from being visited twice.
    QSet<QObject *> seen;
    while (!queue.isEmpty()) {
        QObject *object = queue.takeFirst();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        // root itself never matches, even when its name fits.
        if (object != root && object->objectName() == objectName)
            return object;
        // Both kinds of children join the end of the queue, so nearer objects come first. Example:
        // a match at depth 1 wins over one at depth 2, whichever tree holds it.
        queue.append(object->children());
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                queue.append(child);
        }
    }
    return nullptr;
}

QStringList QuickTestHarness::takeQmlWarnings()
{
    QMutexLocker locker(&warningsLock);
    QStringList taken;
    // The swap leaves the shared list empty, so these warnings no longer count for finish.
    taken.swap(recordedWarnings);
    return taken;
}

QVariantMap QuickTestHarness::ownProperties(QObject *object) const
{
    QVariantMap values;
    if (!object)
        return values;
    const QMetaObject *meta = object->metaObject();
    // Starting at propertyOffset skips inherited properties, such as objectName or an Item's x,
    // and keeps only those of the most derived type.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = plainValue(property.read(object));
        if (!holdsObject(value))
            values.insert(QString::fromLatin1(property.name()), value);
    }
    return values;
}

QStringList QuickTestHarness::restoreProperties(QObject *object, const QVariantMap &values) const
{
    // Without an object, every given name counts as differing.
    if (!object)
        return values.keys();
    const QMetaObject *meta = object->metaObject();
    const auto propertyOf = [meta](const QString &name) {
        // An unknown name gives index -1 and an invalid property: it is never written and always
        // reported as differing.
        return meta->property(meta->indexOfProperty(name.toLatin1().constData()));
    };
    const auto differs = [&](const QString &name, const QVariant &value) {
        const QMetaProperty property = propertyOf(name);
        // Compares plain forms, so a var list restored from a snapshot compares by contents.
        return !property.isValid() || plainValue(property.read(object)) != value;
    };
    // All are written first: a read-only property (one that follows others) is compared once
    // those it follows have their values back.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QMetaProperty property = propertyOf(it.key());
        // Only differing values are written, so equal properties emit no change signals.
        if (property.isWritable() && differs(it.key(), it.value()))
            property.write(object, it.value());
    }
    QStringList differing;
    // Everything is read again after all writes. Example: a read-only count bound to a writable
    // list matches only once the list is back, so it is judged here.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (differs(it.key(), it.value()))
            differing.append(it.key());
    }
    // QVariantMap iterates in key order, so the names come sorted.
    return differing;
}

void QuickTestHarness::captureLog()
{
    m_log.reset(); // one capture at a time: the earlier one ends first
    m_log = std::make_unique<LogCapture>();
}

QStringList QuickTestHarness::takeLog()
{
    // Empty without a running capture; either way any capture ends here.
    const QStringList messages = m_log ? m_log->messages() : QStringList();
    m_log.reset();
    return messages;
}
