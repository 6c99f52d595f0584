#pragma once

#include "inputevents.h"

#include <QDBusAbstractAdaptor>

class QGuiApplication;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QTouchEvent;

// The D-Bus input service on the application object: relays the main window's input events
// as signals and lets a privileged peer end the application.
class Controller : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.olvenra.vardeon")

public:
    explicit Controller(QGuiApplication *application);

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
};
