/*
 * Turns calls from the keyboard's QML into key-press events posted to the focus object of the
 * target window: the set View while it exists, else the item's own window. With no focus object,
 * keyPress and stringPress emit the keyPress signal with a short-lived event instead, and
 * charPress drops the character. Showing the keyboard first refreshes the View's background
 * snapshot and shows the View, then the item.
 */
#include "yomokeyboard.h"

#include "view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickWindow>

#include <memory>

namespace {

QKeyEvent *newKeyPress(int key, Qt::KeyboardModifiers modifier, const QString &text)
{
    // Not auto-repeated, count 1; once posted, Qt owns and deletes the event after delivery.
    return new QKeyEvent(QEvent::KeyPress, key, modifier, text, false, 1);
}

// The key as readable text; a modifier key alone is described by the modifiers only.
QString keyName(Qt::Key key, Qt::KeyboardModifiers modifier)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return QKeySequence(int(modifier)).toString();
    default:
        return QKeySequence(int(key) | int(modifier)).toString();
    }
}

} // namespace

YomoKeyboard::YomoKeyboard(QQuickItem *parent)
    : QQuickItem(parent)
    , m_connection(QString())
{
}

QQuickWindow *YomoKeyboard::targetWindow() const
{
    // m_view is a QPointer, so it reads null once the View is destroyed and the item's own window
    // is used.
    if (m_view)
        return m_view;
    return window();
}

QObject *YomoKeyboard::focusTarget() const
{
    QQuickWindow *w = targetWindow();
    return w ? w->focusObject() : nullptr;
}

void YomoKeyboard::keyPress(Qt::Key key, Qt::KeyboardModifiers modifier, QString text)
{
    QObject *target = focusTarget();
    if (!target) {
        qDebug() << "No target";
        // The event lives only while the signal is emitted; receivers must not keep the pointer,
        // as it is deleted on return.
        std::unique_ptr<QKeyEvent> event(newKeyPress(key, modifier, text));
        emit keyPress(event.get());
        return;
    }
    qDebug() << "Key target" << target;
    QCoreApplication::postEvent(target, newKeyPress(key, modifier, text));
    qDebug().noquote() << QStringLiteral("Key pressed: ") + keyName(key, modifier);
}

void YomoKeyboard::charPress(QChar character, Qt::KeyboardModifiers modifier)
{
    if (character.isNull()) {
        qDebug() << "Invalid char";
        // A null character goes out as Key_unknown without text through keyPress, so with no
        // target the signal still fires.
        keyPress(Qt::Key_unknown, modifier, QString());
        return;
    }
    QObject *target = focusTarget();
    if (!target) {
        qDebug() << "No target";
        return;
    }
    qDebug() << "Key target" << target;
    // The key code is the character's Unicode value.
    QCoreApplication::postEvent(target, newKeyPress(character.unicode(), modifier, QString(character)));
    // Typed characters (passwords among them) never reach the log.
    qDebug() << "Char pressed: ";
}

void YomoKeyboard::stringPress(QString text, Qt::KeyboardModifiers modifier)
{
    QObject *target = focusTarget();
    if (!target) {
        qDebug() << "No target";
        std::unique_ptr<QKeyEvent> event(newKeyPress(Qt::Key_unknown, modifier, text));
        emit keyPress(event.get());
        return;
    }
    qDebug() << "Key target" << target;
    QCoreApplication::postEvent(target, newKeyPress(Qt::Key_unknown, modifier, text));
    // Besides the posted event, a target that has readOnly, length and text properties and is
    // writable gets the text through its insert(length, text), that is at its end.
    const QVariant readOnly = target->property("readOnly");
    const QVariant length = target->property("length");
    if (readOnly.isValid() && length.isValid() && target->property("text").isValid() && !readOnly.toBool())
        QMetaObject::invokeMethod(target, "insert", Q_ARG(int, length.toInt()), Q_ARG(QString, text));
    qDebug() << "String pressed: ";
}

void YomoKeyboard::showKeyboard()
{
    if (m_view) {
        m_view->reloadBackground();
        m_view->show();
    }
    // The item is shown even when no View is set.
    setVisible(true);
}

void YomoKeyboard::hideKeyboard()
{
    setVisible(false);
}

bool YomoKeyboard::keyboardVisible()
{
    QQuickWindow *w = targetWindow();
    // True only when both the target window and this item are visible.
    return w && w->isVisible() && isVisible();
}
