#include "view.h"

#include "controller.h"
#include "snapshot.h"

#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QSurfaceFormat>
#include <QTabletEvent>
#include <QTouchEvent>

View::View(QQmlEngine *engine, Controller *controller, QRect screen)
    : QQuickView(engine, nullptr)
    , m_controller(controller)
{
    // The pen signals may be delivered queued.
    qRegisterMetaType<QEvent::Type>("QEvent::Type");
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    surface.setRenderableType(QSurfaceFormat::OpenGL);
    setFormat(surface);
    setColor(Qt::transparent);
    setFlags(flags() | Qt::FramelessWindowHint);
    // The window's name for the window system (WM_NAME as well as _NET_WM_NAME): task bars and
    // tools find it by it.
    setTitle(QStringLiteral("Vardeon"));
    setGeometry(screen);
}

// The scene goes while this is still a View: QQuickView would delete it after this class's part
// of the object is gone, when the items' handlers can no longer reach its signals (the clickable
// areas disconnect from penClick as they are destroyed).
View::~View()
{
    // Off the screen first: a window whose scene is gone draws nothing but black.
    hide();
    setSource(QUrl());
}

void View::setMinPoint(const QPoint &min)
{
    m_minPoint = min;
    emit minPointChanged(min);
}

void View::setMaxPoint(const QPoint &max)
{
    m_maxPoint = max;
    emit maxPointChanged(max);
}

void View::setInkEnabled(bool enabled)
{
    m_inkEnabled = enabled;
    emit inkEnabledChanged(enabled);
}

QPoint View::event_position(const QTabletEvent *event) const
{
    return penScreenPoint(geometry(), event->globalPosF());
}

void View::processTabletEvent(QTabletEvent *event)
{
    // One refresh clock for the whole process, as the pen only ever writes in one place.
    static PenState pen;
    processPenEvent(this, event->type(), event_position(event), pen);
}

void View::draw()
{
    m_stroke.draw();
}

void View::onRenderInkPoint(QTabletEvent::Type eventType, QPoint pos)
{
    qInfo() << QDateTime::currentDateTime() << "drawing point" << pos;
    m_stroke.renderPoint(eventType, pos);
}

bool View::event(QEvent *e)
{
    e->accept();
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        qDebug() << e;
        if (m_controller)
            m_controller->emitableTouchEvent(static_cast<QTouchEvent *>(e));
        break;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        processTabletEvent(static_cast<QTabletEvent *>(e));
        if (m_controller)
            m_controller->emitableTabletEvent(static_cast<QTabletEvent *>(e));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        qDebug() << e;
        if (m_controller)
            m_controller->emitableMouseEvent(static_cast<QMouseEvent *>(e));
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(e);
        // The key code only for keys without text (power, function and navigation keys): the
        // codes of text keys spell what was typed, a password among it.
        if (key->text().isEmpty())
            qDebug() << "Key event" << key->type() << key->key();
        else
            qDebug() << "Key event" << key->type();
        if (key->key() == Qt::Key_PowerOff) {
            if (key->type() == QEvent::KeyPress) {
                m_powerKeyTimer.start();
            } else if (m_powerKeyTimer.isValid()) {
                // A release without a press seen (at start, or a second release) says
                // nothing about how long the key was held, so it is not reported.
                const qint64 held = m_powerKeyTimer.elapsed();
                m_powerKeyTimer.invalidate();
                emit powerKeyHeld(held);
            }
        }
        if (m_controller)
            m_controller->emitableKeyEvent(key);
        break;
    }
    case QEvent::Quit:
        if (m_controller)
            m_controller->quit();
        break;
    default:
        break;
    }
    return QQuickView::event(e);
}

void View::reloadBackground()
{
    qDebug() << "Generating png from framebuffer...";
    const int status = fb2png_defaults();
    if (status != 0)
        qDebug() << "Failed:" << status;
    QQuickItem *root = rootObject();
    if (!root)
        return;
    if (QQuickItem *background = root->findChild<QQuickItem *>(QStringLiteral("background")))
        QMetaObject::invokeMethod(background, "reload");
}
