/*
 * Marshals the input records to and from QtDBus arguments, each as one structure whose fields are
 * in a fixed order shared by both directions. Also builds touch and tablet records from Qt's
 * events and registers the types. Points go as (dd) structures and floats as DBusFloat, so
 * velocities travel as doubles. Reading must mirror writing field for field, or the later fields
 * read the wrong values.
 */
#include "inputevents.h"

#include <QDBusMetaType>
#include <QTabletEvent>
#include <QTouchDevice>
#include <QTouchEvent>

#include <cmath>

namespace {

// Points travel as (dd).
void putPoint(QDBusArgument &argument, const QPointF &point)
{
    argument.beginStructure();
    argument << point.x() << point.y();
    argument.endStructure();
}

void getPoint(const QDBusArgument &argument, QPointF &point)
{
    double x = 0;
    double y = 0;
    argument.beginStructure();
    argument >> x >> y;
    argument.endStructure();
    point = QPointF(x, y);
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const DBusFloat &value)
{
    argument.beginStructure();
    // Widened to double because D-Bus has no single-precision type; 0.5f goes out as 0.5.
    argument << double(value.value);
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusFloat &value)
{
    double d = 0;
    argument.beginStructure();
    argument >> d;
    argument.endStructure();
    // Narrowed back to float, so a double sent by another client can lose precision.
    value.value = float(d);
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const KeyEvent &event)
{
    argument.beginStructure();
    // This order gives the signature (iiisbi): three ints, the text, the auto-repeat flag and the
    // count.
    argument << event.type << event.key << event.modifiers << event.text << event.autoRepeat << event.count;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, KeyEvent &event)
{
    argument.beginStructure();
    argument >> event.type >> event.key >> event.modifiers >> event.text >> event.autoRepeat >> event.count;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const MouseEvent &event)
{
    argument.beginStructure();
    // The type, then local and screen positions as (dd), then button, buttons and modifiers:
    // (i(dd)(dd)iii).
    argument << event.type;
    putPoint(argument, event.localPos);
    putPoint(argument, event.screenPos);
    argument << event.button << event.buttons << event.modifiers;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, MouseEvent &event)
{
    argument.beginStructure();
    argument >> event.type;
    getPoint(argument, event.localPos);
    getPoint(argument, event.screenPos);
    argument >> event.button >> event.buttons >> event.modifiers;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TouchPoint &point)
{
    argument.beginStructure();
    argument << point.flags << point.id;
    // The six previous and current positions go before the pressure, in a fixed order that the
    // reader repeats.
    for (const QPointF &p : { point.lastNormalizedPos, point.lastPos, point.lastScenePos, point.lastScreenPos,
             point.normalizedPos, point.pos })
        putPoint(argument, p);
    argument << point.pressure;
    // An empty list still writes an empty array, so the reader's loop ends at once.
    argument.beginArray(qMetaTypeId<QPointF>());
    for (const QPointF &p : point.rawScreenPositions)
        putPoint(argument, p);
    argument.endArray();
    // The rotation and the six scene, screen and start positions follow, in the order the reader
    // expects.
    argument << point.rotation;
    for (const QPointF &p : { point.scenePos, point.screenPos, point.startNormalizedPos, point.startPos,
             point.startScenePos, point.startScreenPos })
        putPoint(argument, p);
    // The velocities are floats and go through DBusFloat as (d) structures.
    argument << point.state << point.uniqueId << DBusFloat { point.velocityX }
             << DBusFloat { point.velocityY };
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TouchPoint &point)
{
    argument.beginStructure();
    argument >> point.flags >> point.id;
    for (QPointF *p : { &point.lastNormalizedPos, &point.lastPos, &point.lastScenePos, &point.lastScreenPos,
             &point.normalizedPos, &point.pos })
        getPoint(argument, *p);
    argument >> point.pressure;
    // Cleared first, so a reused record does not keep positions from an earlier read.
    point.rawScreenPositions.clear();
    argument.beginArray();
    // Reads (dd) entries until the array ends; an empty array adds none.
    while (!argument.atEnd()) {
        QPointF p;
        getPoint(argument, p);
        point.rawScreenPositions.append(p);
    }
    argument.endArray();
    argument >> point.rotation;
    for (QPointF *p : { &point.scenePos, &point.screenPos, &point.startNormalizedPos, &point.startPos,
             &point.startScenePos, &point.startScreenPos })
        getPoint(argument, *p);
    DBusFloat vx;
    DBusFloat vy;
    // Read into DBusFloat and then copied, mirroring the way the writer wraps them.
    argument >> point.state >> point.uniqueId >> vx >> vy;
    point.velocityX = vx.value;
    point.velocityY = vy.value;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TouchEvent &event)
{
    argument.beginStructure();
    // The touch points go as an array of TouchPoint structures, which needs QList<TouchPoint>
    // registered with QtDBus.
    argument << event.type << event.modifiers << event.touchPointStates << event.device << event.touchPoints;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TouchEvent &event)
{
    argument.beginStructure();
    argument >> event.type >> event.modifiers >> event.touchPointStates >> event.device >> event.touchPoints;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TabletEvent &event)
{
    argument.beginStructure();
    argument << event.type;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TabletEvent &event)
{
    argument.beginStructure();
    // Fields other than type keep whatever the target already held, which are the defaults for a
    // fresh record.
    argument >> event.type;
    argument.endStructure();
    return argument;
}

TouchEvent TouchEvent::fromEvent(const QTouchEvent &event)
{
    TouchEvent record;
    // Enums and flags are stored as plain ints.
    record.type = int(event.type());
    record.modifiers = int(event.modifiers());
    record.touchPointStates = int(event.touchPointStates());
    // A touch event without a device gives an empty name.
    record.device = event.device() ? event.device()->name() : QString();
    for (const QTouchEvent::TouchPoint &p : event.touchPoints()) {
        TouchPoint point;
        point.flags = int(p.flags());
        point.id = p.id();
        point.lastNormalizedPos = p.lastNormalizedPos();
        point.lastPos = p.lastPos();
        point.lastScenePos = p.lastScenePos();
        point.lastScreenPos = p.lastScreenPos();
        point.normalizedPos = p.normalizedPos();
        point.pos = p.pos();
        point.pressure = p.pressure();
        // rawScreenPositions comes as a vector and is converted to the record's QList.
        point.rawScreenPositions = p.rawScreenPositions().toList();
        point.rotation = p.rotation();
        point.scenePos = p.scenePos();
        point.screenPos = p.screenPos();
        point.startNormalizedPos = p.startNormalizedPos();
        point.startPos = p.startPos();
        point.startScenePos = p.startScenePos();
        point.startScreenPos = p.startScreenPos();
        point.state = int(p.state());
        // Only the numeric part of the unique id is kept.
        point.uniqueId = p.uniqueId().numericId();
        point.velocityX = float(p.velocity().x());
        point.velocityY = float(p.velocity().y());
        record.touchPoints.append(point);
    }
    return record;
}

TabletEvent TabletEvent::fromEvent(const QTabletEvent &event)
{
    TabletEvent record;
    record.type = int(event.type());
    // Positions are rounded to the nearest integer: 10.5 becomes 11 and -10.5 becomes -11, as
    // lround rounds halves away from zero.
    record.pos = QPoint(int(std::lround(event.posF().x())), int(std::lround(event.posF().y())));
    record.globalPos
        = QPoint(int(std::lround(event.globalPosF().x())), int(std::lround(event.globalPosF().y())));
    record.device = int(event.deviceType());
    record.pointerType = int(event.pointerType());
    record.pressure = event.pressure();
    record.xTilt = event.xTilt();
    record.yTilt = event.yTilt();
    record.tangentialPressure = event.tangentialPressure();
    record.rotation = event.rotation();
    record.z = event.z();
    record.modifiers = int(event.modifiers());
    record.uniqueId = event.uniqueId();
    record.button = int(event.button());
    record.buttons = int(event.buttons());
    return record;
}

void registerInputEventTypes()
{
    // The named registrations let queued signals and QVariant carry the records; the QtDBus ones
    // pair each type with its operators and signature.
    qRegisterMetaType<DBusFloat>("DBusFloat");
    qRegisterMetaType<KeyEvent>("KeyEvent");
    qRegisterMetaType<MouseEvent>("MouseEvent");
    qRegisterMetaType<TouchPoint>("TouchPoint");
    qRegisterMetaType<TouchEvent>("TouchEvent");
    qRegisterMetaType<TabletEvent>("TabletEvent");
    qDBusRegisterMetaType<DBusFloat>();
    qDBusRegisterMetaType<KeyEvent>();
    qDBusRegisterMetaType<MouseEvent>();
    qDBusRegisterMetaType<TouchPoint>();
    // The list of touch points is registered on its own, so TouchEvent's array can be marshalled.
    qDBusRegisterMetaType<QList<TouchPoint>>();
    qDBusRegisterMetaType<TouchEvent>();
    qDBusRegisterMetaType<TabletEvent>();
}
