#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <QQuickItem>

#include "view.h"

class QKeyEvent;

// The on-screen keyboard's native item: turns key clicks of its QML keys into key-press
// events posted to the focus object of the main window, and can be shown and hidden by
// other programs over D-Bus.
class YomoKeyboard : public QQuickItem
{
    Q_OBJECT

public:
    explicit YomoKeyboard(QQuickItem *parent = nullptr);

    void setView(View *view) { m_view = view; }
    void setConnection(const QDBusConnection &connection) { m_connection = connection; }

    Q_INVOKABLE void keyPress(Qt::Key key, Qt::KeyboardModifiers modifier, QString text);
    Q_INVOKABLE void charPress(QChar character, Qt::KeyboardModifiers modifier);
    Q_INVOKABLE void stringPress(QString text, Qt::KeyboardModifiers modifier);

public slots:
    void showKeyboard();
    void hideKeyboard();
    bool keyboardVisible();

signals:
    void keyPress(QKeyEvent *event);

private:
    QQuickWindow *targetWindow() const;
    QObject *focusTarget() const;

    QPointer<View> m_view;
    QDBusConnection m_connection;
};
