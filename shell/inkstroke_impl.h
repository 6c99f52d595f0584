/*
 * Routes each pen event of a window. A press reports and clicks, and starts a stroke only if the
 * page already took ink. Moves extend the stroke and draw it at most once per interval, and a
 * release draws the rest and ends it. downOffPage ties a press to its later moves and release.
 */
#pragma once

template<typename Window>
void processPenEvent(Window *window, QEvent::Type type, const QPoint &p, PenState &state)
{
    const QPoint q = p - window->minPoint();
    switch (type) {
    case QEvent::TabletPress:
        emit window->penEvent(q, QEvent::TabletPress);
        // The click may open a page for writing: the press that opened it is no ink on it.
        state.downOffPage = !window->inkEnabled();
        emit window->penClick(p);
        if (!state.downOffPage) {
            window->stroke().start(p);
            state.drawDelay.start();
        }
        break;
    case QEvent::TabletMove:
        if (!window->inkEnabled() || state.downOffPage)
            break;
        emit window->penMoved(q, QEvent::TabletMove);
        window->stroke().lineTo(p);
        // An invalid timer means no press started it, so the first move draws at once.
        if (!state.drawDelay.isValid() || state.drawDelay.elapsed() >= InkStroke::DrawIntervalMs) {
            state.drawDelay.start();
            window->stroke().draw();
        }
        break;
    case QEvent::TabletRelease:
        if (!window->inkEnabled() || state.downOffPage) {
            state.downOffPage = false;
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
