#pragma once

#include <QPainter>
#include <QPoint>
#include <QVector>

// The ink's painter on the e-paper frame buffer, one for the process (a paint device takes one
// painter at a time). A pen stroke holds it open from its press to its release, so that a
// refresh costs only the drawing and not a painter's set-up; a stroke drawn while nothing
// holds it opens and closes it around the drawing. The drawing is the same either way.
class InkPainter
{
public:
    static InkPainter *instance();

    InkPainter(const InkPainter &) = delete;
    InkPainter &operator=(const InkPainter &) = delete;

    // A stroke begins: the painter stays open until every hold() has its release().
    void hold();
    void release();
    // Strokes the line through points into the frame buffer with the ink pen (2 pixels,
    // round caps, aliased); a single point draws nothing.
    void stroke(const QVector<QPoint> &points);

    bool isOpen() const { return m_painter.isActive(); }

private:
    InkPainter();

    bool open();

    QPainter m_painter;
    int m_holders = 0;
};
