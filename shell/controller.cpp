/*
 * Exposes the application on D-Bus. Each emitable call turns a Qt input event into a plain record
 * and posts it to the relay under the name of the matching declared signal. quit() hands a bus
 * call on to the application. The relay gets its connection from relayInputOn(), and flushInput()
 * drains it.
 */
#include "controller.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaClassInfo>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>

// The adaptor is a child of the application. The relay's interface name is read from this class's
// own "D-Bus Interface" class info, so the relayed signals and the declared ones share one
// interface at path "/".
Controller::Controller(QGuiApplication *application)
    : QDBusAbstractAdaptor(application)
    , m_application(application)
    , m_relay(QStringLiteral("/"),
          QString::fromLatin1(
              staticMetaObject.classInfo(staticMetaObject.indexOfClassInfo("D-Bus Interface")).value()))
{
    registerInputEventTypes();
    // Relays the application's own aboutToQuit() as the bus signal of the same name.
    setAutoRelaySignals(true);
}

Controller::~Controller() = default;

void Controller::relayInputOn(const QDBusConnection &connection)
{
    m_relay.setConnection(connection);
}

void Controller::flushInput()
{
    m_relay.flush();
}

void Controller::emitableTouchEvent(QTouchEvent *event)
{
    m_relay.post("touchEvent", QVariant::fromValue(TouchEvent::fromEvent(*event)));
}

void Controller::emitableTabletEvent(QTabletEvent *event)
{
    m_relay.post("tabletEvent", QVariant::fromValue(TabletEvent::fromEvent(*event)));
}

void Controller::emitableKeyEvent(QKeyEvent *event)
{
    // Key and mouse records are filled field by field here, with enum and flag values stored as
    // plain ints.
    KeyEvent record;
    record.type = int(event->type());
    record.key = event->key();
    record.modifiers = int(event->modifiers());
    record.text = event->text();
    record.autoRepeat = event->isAutoRepeat();
    record.count = event->count();
    m_relay.post("keyEvent", QVariant::fromValue(record));
}

void Controller::emitableMouseEvent(QMouseEvent *event)
{
    MouseEvent record;
    record.type = int(event->type());
    record.localPos = event->localPos();
    record.screenPos = event->screenPos();
    record.button = int(event->button());
    record.buttons = int(event->buttons());
    record.modifiers = int(event->modifiers());
    m_relay.post("mouseEvent", QVariant::fromValue(record));
}

void Controller::quit()
{
    m_application->quit();
}
