#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>

// The part of the application facade that the shell itself uses: the pen and power-key
// signals the main window emits on it (the order manager and the writing watchdog connect
// to these) and the in-process restart, which ends the event loop with exit code 2.
class ShellFacade : public QObject
{
    Q_OBJECT

public:
    static constexpr int RestartExitCode = 2;

    explicit ShellFacade(QObject *parent = nullptr);
    ~ShellFacade() override;

public slots:
    void restartApplication();

signals:
    void epaper_tablet_event(QPoint point, QEvent::Type type);
    void imageAreaClicked(QPoint point, QEvent::Type type);
    void powerButtonPressed(qint64 elapsed);
};

// The one facade of the running pass (null between passes).
extern ShellFacade *tablet_adapter;
