// Pen capture into the working ink file.
#include "transactionmanager.h"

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

void TransactionManager::setImgDimension(float scaleX, float scaleY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

void TransactionManager::epaper_tablet_event(const QPoint &mousePos, const QEvent::Type &eventType)
{
    if (eventType == QEvent::TabletPress) {
        qInfo() << "TransactionManager::Writing Started/Press eventType:" << eventName(eventType);
        m_lastX = -1;
        m_lastY = -1;
        m_lastInkPoint.clear();
        imageAreaClicked(mousePos, eventType);
    } else if (eventType == QEvent::TabletRelease) {
        qInfo() << "TransactionManager::Writing Finished/Release eventType:" << eventName(eventType);
        imageAreaClicked(mousePos, eventType);
        m_lastX = -1;
        m_lastY = -1;
        m_lastInkPoint.clear();
    }
}

void TransactionManager::imageAreaClicked(const QPoint &mousePos, const QEvent::Type &eventType)
{
    if ((mousePos.x() == m_lastX && mousePos.y() == m_lastY) || m_vdfwFile.isEmpty())
        return;
    const double dx = double(mousePos.x()) - double(m_lastX);
    const double dy = double(mousePos.y()) - double(m_lastY);
    if (qSqrt(dx * dx + dy * dy) < kMinDistance && eventType != QEvent::TabletRelease)
        return;
    m_lastX = mousePos.x();
    m_lastY = mousePos.y();

    const QByteArray point = InkPoints::pointBytes(mousePos, m_scaleX, m_scaleY);
    if (eventType == QEvent::TabletPress) {
        m_lastInkPoint = point;
        return;
    }
    if (m_lastInkPoint.isEmpty())
        m_lastInkPoint = point;
    // Every segment is in the file before the slot returns; a write that does not complete
    // is reported, never taken for done.
    if (!m_inkFile.append(m_vdfwFile, m_lastInkPoint + point))
        qWarning() << "The vdfwFile file can not be created";
    m_lastInkPoint = point;
}
