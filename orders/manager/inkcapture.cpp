/*
 * Turns pen presses, moves and releases into ink segments for the page's working ink file.
 * Positions are thinned by distance, scaled into ink points and written as pairs of previous and
 * new point. When setTarget() says the file is not yet made, the segments are held in memory until
 * targetMade().
 */
#include "inkcapture.h"

#include "inkpoints.h"

#include <QMetaEnum>
#include <QtDebug>
#include <QtMath>

namespace {

QString eventName(QEvent::Type type)
{
    return QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(type));
}

// Pen positions closer than this (screen pixels) to the last accepted one are dropped,
// except the release.
constexpr double kMinDistance = 3.0;

} // namespace

InkCapture::InkCapture(QObject *parent)
    : QObject(parent)
{
}

void InkCapture::setScale(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

void InkCapture::setTarget(const QString &workingInk, bool made)
{
    m_target = workingInk;
    m_holding = !made;
    m_held.clear();
}

void InkCapture::targetMade()
{
    if (!m_holding)
        return;
    m_holding = false;
    // Held segments go in one append; they are cleared whether or not it succeeds.
    if (!m_held.isEmpty() && !m_inkFile.append(m_target, m_held))
        qWarning() << "The vdfwFile file can not be created";
    m_held.clear();
}

void InkCapture::release()
{
    m_inkFile.close();
    m_target.clear();
    m_holding = false;
    m_held.clear();
}

void InkCapture::letGoOf(const QString &path)
{
    m_inkFile.closeIfAt(path);
    // m_holding is left as it is, so later ink for this target is still held.
    if (path == m_target)
        m_held.clear();
}

void InkCapture::startStroke()
{
    // -1 means no previous position: the next stroke is measured from (-1,-1), not from where the
    // last one ended.
    m_lastX = -1;
    m_lastY = -1;
    m_lastInkPoint.clear();
}

void InkCapture::penEvent(const QPoint &position, QEvent::Type type)
{
    if (type == QEvent::TabletPress) {
        qInfo() << "TransactionManager::Writing Started/Press eventType:" << eventName(type);
        startStroke();
        addPoint(position, type);
    } else if (type == QEvent::TabletRelease) {
        qInfo() << "TransactionManager::Writing Finished/Release eventType:" << eventName(type);
        addPoint(position, type);
        startStroke();
    }
}

void InkCapture::addPoint(const QPoint &position, QEvent::Type type)
{
    if ((position.x() == m_lastX && position.y() == m_lastY) || m_target.isEmpty())
        return;
    const double dx = double(position.x()) - double(m_lastX);
    const double dy = double(position.y()) - double(m_lastY);
    // Example: from (10,10), (12,11) is about 2.24 pixels away and dropped; (13,10) is exactly 3
    // and kept.
    if (qSqrt(dx * dx + dy * dy) < kMinDistance && type != QEvent::TabletRelease)
        return;
    m_lastX = position.x();
    m_lastY = position.y();

    const QByteArray point = InkPoints::pointBytes(position, m_scaleX, m_scaleY);
    // A press only records the stroke's start; the next accepted point writes the first segment.
    if (type == QEvent::TabletPress) {
        m_lastInkPoint = point;
        return;
    }
    if (m_lastInkPoint.isEmpty())
        m_lastInkPoint = point;
    // Every segment is in the file before the call returns (or kept until the file is made); a
    // write that does not complete is reported, never taken for done.
    if (m_holding)
        m_held += m_lastInkPoint + point;
    else if (!m_inkFile.append(m_target, m_lastInkPoint + point))
        qWarning() << "The vdfwFile file can not be created";
    m_lastInkPoint = point;
}
