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
    // made is false while the file is still being made: the ink is then kept here until
    // targetMade().
    void setTarget(const QString &workingInk, bool made = true);
    // The target file is there: the ink kept so far goes into it, and later ink straight away.
    void targetMade();
    // True while ink written on the page waits for its file to be made.
    bool holdsInk() const { return !m_held.isEmpty(); }
    // No page takes ink any more: the file is let go.
    void release();
    // Lets go of the file if it is the one at path (that file is being removed), and of the ink
    // kept for it.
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
    // The target is still being made: its ink is kept in m_held.
    bool m_holding = false;
    QByteArray m_held;
    InkFileAppender m_inkFile { this };
};
