#pragma once

template<typename Window>
void processPenEvent(Window *window, QEvent::Type type, const QPoint &p, QElapsedTimer &drawDelay)
{
    const QPoint q = p - window->minPoint();
    switch (type) {
    case QEvent::TabletPress:
        emit window->penEvent(q, QEvent::TabletPress);
        emit window->penClick(p);
        if (window->inkEnabled()) {
            window->stroke().start(p);
            drawDelay.start();
        }
        break;
    case QEvent::TabletMove:
        if (!window->inkEnabled())
            break;
        emit window->penMoved(q, QEvent::TabletMove);
        window->stroke().lineTo(p);
        if (!drawDelay.isValid() || drawDelay.elapsed() >= InkStroke::DrawIntervalMs) {
            drawDelay.start();
            window->stroke().draw();
        }
        break;
    case QEvent::TabletRelease:
        if (!window->inkEnabled()) {
            window->stroke().end();
            break;
        }
        window->stroke().draw();
        window->stroke().end();
        emit window->penEvent(q, QEvent::TabletRelease);
        break;
    default:
        break;
    }
}
