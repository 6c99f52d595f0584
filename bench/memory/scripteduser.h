#pragma once

#include "framegate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;
class View;

// What the scripted users of the memory benchmarks share: their lines on standard output, the
// program's resident memory, the items they look for, and the waiting for a step's condition
// and a frame drawn after it.
namespace ScriptedUser {

constexpr int StuckExitCode = 3;
constexpr int ImageReady = 1; // QQuickImageBase::Ready

// One line on standard output, flushed at once.
void say(const QString &line);
// A "Vm..." line of /proc/self/status in kB; -1 without it.
qint64 statusKb(const QByteArray &field);
// Every item under root whose objectName starts with prefix (delegates have no QObject parent
// to find them by).
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &prefix);
// The opened resident's order tiles on the detail page all show their page image (at least one).
bool orderTilesShown(QQuickItem *detailPage);
// The application's main window; null before it is made.
View *mainWindow();
// The driver's arguments "--name value ...", by name (with its dashes).
QHash<QString, QString> namedArguments(int argc, char **argv);
// The cycles of a "--report K,K,..." value.
QSet<int> reportedCycles(const QString &value);
// Runs the program (its entry point, argv[0] its name) in the application folder appDir and
// makes its user once the main window shows; the user is deleted when the application ends.
// The program's exit code.
int runWithUser(char **argv, const QString &appDir, std::function<std::unique_ptr<QObject>(View *)> makeUser);

} // namespace ScriptedUser

// Waits (polling the application's state) for one step's condition and a frame drawn after it,
// then runs the step's action; a condition that does not hold within its time-out (a minute unless given)
// ends the program with "STUCK <what>" and ScriptedUser::StuckExitCode.
class StepWaiter : public QObject
{
public:
    StepWaiter(QQuickWindow *window, std::function<QString()> describe = nullptr);

    void until(
        const QString &what, std::function<bool()> ready, std::function<void()> then, int timeoutMs = 60000);
    // Says "PEAK <kB>" and "DONE", and ends the event loop with exit code 0.
    void finish();
    [[noreturn]] void stuck(const QString &what) const;

    // Opens the resident with code on the resident list page as its card does; then runs once
    // the detail page shows the resident with its order pages.
    void openResident(
        QQuickItem *listPage, QQuickItem *detailPage, const QString &code, std::function<void()> then);

private:
    void poll();

    std::function<QString()> m_describe;
    QTimer m_poll;
    QElapsedTimer m_waited;
    int m_timeoutMs = 60000;
    QString m_what;
    std::function<bool()> m_ready;
    std::function<void()> m_then;
    FrameGate m_gate;
};
