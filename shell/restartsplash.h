#pragma once

#include <QQuickView>
#include <QRect>
#include <QString>

// The restarting page's message in a window of its own, shown by a new start after an
// in-process restart while the facade and the main window are being built, so that the panel
// does not go blank between the old main window and the new one.
class RestartSplash : public QQuickView
{
    Q_OBJECT
public:
    RestartSplash(const QString &message, const QRect &screen);
};
