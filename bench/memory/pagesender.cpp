/*
 * Scripts one new prescription page through the editor. askForNewPage, write and saveAndSend each
 * act on the window or the editor, then give a condition and a continuation to the shared
 * StepWaiter with this sender's time-out. The working ink folder is listed before the page is
 * asked for, so write can find the new page's file as the one that was not there before. The
 * window, the editor and the bubble are looked up once by object name; without any of them the run
 * ends as STUCK.
 */
#include "pagesender.h"

#include "inktext.h"
#include "pagegestures.h"
#include "scripteduser.h"
#include "transactionmanager.h"
#include "view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, and the stroke wait keeps polling
    // until the count matches or the time-out ends it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString inkFolder()
{
    // inkFile in write is built by appending a bare file name to this folder path.
    return TransactionManager::instance()->dataDir() + QStringLiteral("prescriptionOrders/");
}

} // namespace

PageSender::PageSender(StepWaiter &steps, View *view, int timeoutMs)
    : m_steps(steps)
    , m_view(view)
    , m_timeoutMs(timeoutMs)
{
    QQuickItem *root = view->rootObject();
    m_window = root->findChild<QObject *>(QStringLiteral("tabletWindowProperties"));
    m_editor = root->findChild<QQuickItem *>(QStringLiteral("prescriptionEditor"));
    m_bubble = root->findChild<QQuickItem *>(QStringLiteral("notificationBubble"));
    if (!m_window || !m_editor || !m_bubble)
        m_steps.stuck(QStringLiteral("the editor and the notification bubble of the main window"));
}

void PageSender::until(const QString &what, std::function<bool()> ready, std::function<void()> then)
{
    m_steps.until(what, std::move(ready), std::move(then), m_timeoutMs);
}

QStringList PageSender::workingInkFiles() const
{
    return QDir(inkFolder()).entryList({ QStringLiteral("*.swbin") }, QDir::Files);
}

QStringList PageSender::newInkFiles() const
{
    QStringList names = workingInkFiles();
    // Example: before {a.swbin}, now {a.swbin, b.swbin}, gives {b.swbin}.
    for (const QString &name : m_inkBefore)
        names.removeAll(name);
    return names;
}

void PageSender::askForNewPage(std::function<void()> writable)
{
    // Taken before the request, or the new page's file could already be in the snapshot and write
    // would never see exactly one new file.
    m_inkBefore = workingInkFiles();
    QMetaObject::invokeMethod(m_window, "writeNewPrescription");
    until(
        QStringLiteral("the prescription editor open for writing"),
        [this] { return m_editor->isVisible() && m_editor->property("writingEnabled").toBool(); },
        std::move(writable));
}

void PageSender::write(std::function<void()> then)
{
    // The page's files are made on the pool: the pen may write before they are there.
    until(
        QStringLiteral("the new page's working ink file"), [this] { return newInkFiles().size() == 1; },
        [this, then] {
            // Exactly one new file is required: with none the pool has not made it yet, and with
            // two the page's file could not be told apart.
            const QString inkFile = inkFolder() + newInkFiles().first();
            // The element count writeTwoStrokes returns is compared on each poll with the count
            // read back from the file, so the file is read again every poll.
            const int elements = writeTwoStrokes(m_view);
            until(
                QStringLiteral("the working ink with the strokes"),
                [inkFile, elements] { return inkElementCount(readAll(inkFile)) == elements; },
                [this, then] { showButtons(then); });
        });
}

void PageSender::tap(const QString &name, QQuickItem *parent)
{
    // When tapItem finds nothing to tap, the run ends as STUCK rather than waiting.
    if (!tapItem(m_view, parent, name))
        m_steps.stuck(QStringLiteral("%1 to tap").arg(name));
}

// Writing hides the editor's buttons; the button in its corner brings them back.
void PageSender::showButtons(std::function<void()> then)
{
    // A null bar ends the run at once; otherwise the wait is for the bar to become visible.
    auto *bar = showEditorButtons(m_view, m_editor);
    if (!bar)
        m_steps.stuck(QStringLiteral("the editor's buttons"));
    until(
        QStringLiteral("the editor's buttons"), [bar] { return bar->isVisible(); }, std::move(then));
}

// A printer being set, the editor first asks whether to print: the user does not.
void PageSender::saveAndSend(
    std::function<void()> tapped, std::function<void()> shown, std::function<void()> then)
{
    // tapped runs just before each tap: here before Save & Send, and again before the print
    // question is answered.
    tapped();
    tap(QStringLiteral("saveSendButton"), m_editor);
    // The editor may have no print question; a null question leaves only the bubble to wait for.
    auto *question = m_editor->findChild<QQuickItem *>(QStringLiteral("printQuestion"));
    until(
        QStringLiteral("the outcome of Save & Send or the print question"),
        [this, question] { return m_bubble->isVisible() || (question && question->isVisible()); },
        [this, tapped, shown, then] {
            // The bubble showing first means no question was asked, and the outcome is handled at
            // once.
            if (m_bubble->isVisible())
                return outcome(shown, then);
            tapped();
            // send(false) answers the print question with no, and the bubble is then awaited
            // again.
            QMetaObject::invokeMethod(m_editor, "send", Q_ARG(QVariant, false));
            until(
                QStringLiteral("the outcome of Save & Send"), [this] { return m_bubble->isVisible(); },
                [this, shown, then] { outcome(shown, then); });
        });
}

void PageSender::outcome(std::function<void()> shown, std::function<void()> then)
{
    shown();
    const QString message = m_window->property("text").toString();
    // Either word anywhere in the window's text counts as a saved page; any other text ends the
    // run as STUCK with that text.
    if (!message.contains(QLatin1String("saved")) && !message.contains(QLatin1String("sent")))
        m_steps.stuck(QStringLiteral("a saved page (the editor said: %1)").arg(message));
    tap(QStringLiteral("bubbleSingleButton"), m_bubble);
    until(
        QStringLiteral("the editor closed"), [this] { return !m_editor->isVisible(); }, std::move(then));
}
