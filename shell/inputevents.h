/*
 * Declares the plain records that carry key, mouse, touch and tablet input over D-Bus, their
 * Q_DECLARE_METATYPE entries, and the streaming operators QtDBus uses to marshal them. Touch and
 * tablet records are filled from Qt's events by their fromEvent() functions.
 * registerInputEventTypes() has to run before QtDBus marshals any record, sent or received.
 */
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QPointF>
#include <QString>

// Only references to these events appear here, so forward declarations are enough.
class QTabletEvent;
class QTouchEvent;

// The input records that the D-Bus input service publishes; each travels as one structure.

// A float travels as a one-field structure holding a double: (d).
struct DBusFloat
{
    float value = 0;
};

struct KeyEvent
{ // (iiisbi)
    int type = 0;
    int key = 0;
    int modifiers = 0;
    QString text;
    bool autoRepeat = false;
    // The number of keys the event stands for, as in QKeyEvent::count().
    int count = 0;
};

struct MouseEvent
{ // (i(dd)(dd)iii)
    int type = 0;
    QPointF localPos;
    QPointF screenPos;
    int button = 0;
    int buttons = 0;
    int modifiers = 0;
};

// Travels with its fields in declaration order: positions as (dd), rawScreenPositions as an array
// of them, and the velocities as (d).
struct TouchPoint
{
    int flags = 0;
    int id = 0;
    QPointF lastNormalizedPos;
    QPointF lastPos;
    QPointF lastScenePos;
    QPointF lastScreenPos;
    QPointF normalizedPos;
    QPointF pos;
    double pressure = 0;
    QList<QPointF> rawScreenPositions;
    double rotation = 0;
    QPointF scenePos;
    QPointF screenPos;
    QPointF startNormalizedPos;
    QPointF startPos;
    QPointF startScenePos;
    QPointF startScreenPos;
    int state = 0;
    // Holds only the numeric id.
    qint64 uniqueId = 0;
    // Floats, sent widened to double inside DBusFloat.
    float velocityX = 0;
    float velocityY = 0;
};

struct TouchEvent
{ // (iiisa(...))
    int type = 0;
    int modifiers = 0;
    int touchPointStates = 0;
    // The touch device's name, empty when the event had none.
    QString device;
    // Sent as an array of TouchPoint structures.
    QList<TouchPoint> touchPoints;

    static TouchEvent fromEvent(const QTouchEvent &event);
};

// Only the type leaves the process, as (i); the rest is kept for in-process receivers.
struct TabletEvent
{
    int type = 0;
    // Rounded from Qt's floating-point positions.
    QPoint pos;
    QPoint globalPos;
    int device = 0;
    int pointerType = 0;
    double pressure = 0;
    int xTilt = 0;
    int yTilt = 0;
    double tangentialPressure = 0;
    double rotation = 0;
    int z = 0;
    int modifiers = 0;
    qint64 uniqueId = 0;
    int button = 0;
    int buttons = 0;

    static TabletEvent fromEvent(const QTabletEvent &event);
};

// Lets QVariant hold each record; registerInputEventTypes() adds the runtime registration.
Q_DECLARE_METATYPE(DBusFloat)
Q_DECLARE_METATYPE(KeyEvent)
Q_DECLARE_METATYPE(MouseEvent)
Q_DECLARE_METATYPE(TouchPoint)
Q_DECLARE_METATYPE(TouchEvent)
Q_DECLARE_METATYPE(TabletEvent)

QDBusArgument &operator<<(QDBusArgument &argument, const DBusFloat &value);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusFloat &value);
QDBusArgument &operator<<(QDBusArgument &argument, const KeyEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, KeyEvent &event);
QDBusArgument &operator<<(QDBusArgument &argument, const MouseEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, MouseEvent &event);
QDBusArgument &operator<<(QDBusArgument &argument, const TouchPoint &point);
const QDBusArgument &operator>>(const QDBusArgument &argument, TouchPoint &point);
QDBusArgument &operator<<(QDBusArgument &argument, const TouchEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, TouchEvent &event);
QDBusArgument &operator<<(QDBusArgument &argument, const TabletEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, TabletEvent &event);

// Registers the records with the meta-type system and QtDBus (idempotent).
void registerInputEventTypes();
