#pragma once

#include "inputbusrelay.h"
#include "inputevents.h"

#include <QDBusAbstractAdaptor>

class QGuiApplication;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QTouchEvent;

// The D-Bus input service on the application object: relays the main window's input events
// as signals and lets a privileged peer end the application.
//
// The four input signals leave the process from the relay's own thread (the GUI thread only
// builds and queues each record), on the connection given to relayInputOn(); they are not
// emitted in the process. The adaptor declares them, so the bus describes the interface
// with all five signals; aboutToQuit is relayed from the application object as usual.
class Controller : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.olvenra.vardeon")

public:
    explicit Controller(QGuiApplication *application);
    ~Controller() override;

    // The connection on which the application object is registered at "/".
    void relayInputOn(const QDBusConnection &connection);
    // Returns once every input event handed over so far is on its way to the bus.
    void flushInput();

    void emitableTouchEvent(QTouchEvent *event);
    void emitableTabletEvent(QTabletEvent *event);
    void emitableKeyEvent(QKeyEvent *event);
    void emitableMouseEvent(QMouseEvent *event);

public slots:
    void quit();

signals:
    void aboutToQuit();
    void keyEvent(KeyEvent ke);
    void mouseEvent(MouseEvent me);
    void touchEvent(TouchEvent te);
    void tabletEvent(TabletEvent te);

private:
    QGuiApplication *m_application;
    InputBusRelay m_relay;
};
