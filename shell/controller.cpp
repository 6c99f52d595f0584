#include "controller.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>

Controller::Controller(QGuiApplication *application)
    : QDBusAbstractAdaptor(application)
    , m_application(application)
{
    registerInputEventTypes();
    // Relays the application's own aboutToQuit() as the bus signal of the same name.
    setAutoRelaySignals(true);
}

void Controller::emitableTouchEvent(QTouchEvent *event)
{
    emit touchEvent(TouchEvent::fromEvent(*event));
}

void Controller::emitableTabletEvent(QTabletEvent *event)
{
    emit tabletEvent(TabletEvent::fromEvent(*event));
}

void Controller::emitableKeyEvent(QKeyEvent *event)
{
    KeyEvent record;
    record.type = int(event->type());
    record.key = event->key();
    record.modifiers = int(event->modifiers());
    record.text = event->text();
    record.autoRepeat = event->isAutoRepeat();
    record.count = event->count();
    emit keyEvent(record);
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
    emit mouseEvent(record);
}

void Controller::quit()
{
    m_application->quit();
}
