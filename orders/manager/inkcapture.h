#pragma once

#include "inkfileappender.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>

// The pen on the page open for writing: pen positions (panel pixels), scaled to ink points,
// go as segments into the working ink file the pen writes into, held open while it does.
class InkCapture : public QObject
{
    Q_OBJECT

public:
    explicit InkCapture(QObject *parent = nullptr);

    // The scale factors applied to pen positions before they are written as ink points.
    void setScale(float scaleX, float scaleY);

    // The working ink file the pen writes into; empty while no page takes ink.
    QString target() const { return m_target; }
    void setTarget(const QString &workingInk);
    // No page takes ink any more: the file is let go.
    void release();
    // Lets go of the file if it is the one at path (that file is being removed).
    void letGoOf(const QString &path);

    // A press or a release of the pen: logged, and starts or ends a stroke.
    void penEvent(const QPoint &position, QEvent::Type type);
    // One pen position of a stroke; positions closer than a few pixels to the last one are
    // dropped, except the release.
    void addPoint(const QPoint &position, QEvent::Type type);

private:
    void startStroke();

    QString m_target;
    float m_scaleX = 0;
    float m_scaleY = 0;
    int m_lastX = -1;
    int m_lastY = -1;
    QByteArray m_lastInkPoint;
    InkFileAppender m_inkFile { this };
};
