/*
 * Sets up, shows and paints the frameless restart window, all in its constructor.
 */
#include "restartsplash.h"

#include <QCoreApplication>
#include <QQuickItem>

RestartSplash::RestartSplash(const QString &message, const QRect &screen)
{
    setFlags(flags() | Qt::FramelessWindowHint);
    setGeometry(screen);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setSource(QUrl(QStringLiteral("qrc:/pages/RestartingMessage.qml")));
    // A page that fails to load has no root object, and the window then shows without the message.
    if (rootObject())
        rootObject()->setProperty("message", message);
    show();
    // Drawn before the slow part of the start begins.
    QCoreApplication::processEvents();
}
