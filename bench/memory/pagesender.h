#pragma once

#include <QEvent>
#include <QStringList>

#include <functional>

class QObject;
class QQuickItem;
class StepWaiter;
class View;

// A scripted user's new prescription page, written and sent as the editor offers it: the page
// asked for from the main window (with a resident open), two strokes of the pen once it takes
// them, Save & Send once the page's working ink holds them (a print question answered with no),
// and the outcome's bubble closed. Each step is awaited through the user's StepWaiter with the
// time-out it gives.
class PageSender
{
public:
    PageSender(StepWaiter &steps, View *view, int timeoutMs);

    // Asks for a new page; runs writable once the editor takes the pen.
    void askForNewPage(std::function<void()> writable);
    // Writes two strokes on the new page; runs then once its working ink holds them and the
    // editor shows its buttons.
    void write(std::function<void()> then);
    // Taps Save & Send; tapped runs before each tap (the button's, and the answer to a print
    // question), shown once the outcome shows (it must say the page was saved or sent). Closes
    // the bubble and runs then once the editor is closed.
    void saveAndSend(std::function<void()> tapped, std::function<void()> shown, std::function<void()> then);

private:
    QStringList workingInkFiles() const;
    QStringList newInkFiles() const;
    void until(const QString &what, std::function<bool()> ready, std::function<void()> then);
    // A finger tap on the centre of the visible, enabled item named name inside parent.
    void tap(const QString &name, QQuickItem *parent);
    void showButtons(std::function<void()> then);
    void outcome(std::function<void()> shown, std::function<void()> then);

    StepWaiter &m_steps;
    View *m_view;
    int m_timeoutMs;
    QObject *m_window = nullptr;
    QQuickItem *m_editor = nullptr;
    QQuickItem *m_bubble = nullptr;
    QStringList m_inkBefore; // the working ink files before the new page was asked for
};
