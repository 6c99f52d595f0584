#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

class QMessageLogContext;
class TabletAdapter;
class View;

// The entry point of the tablet application: claims the single-instance guard, then builds,
// runs and tears down the whole application, again and again while the event loop ends
// with exit code 2 (the facade's in-process restart).
struct StartupOptions
{
    // Where the bus policy installed on first start comes from.
    QString policyResource = QStringLiteral(":/com.olvenra.vardeon.conf");
    // The root QML document.
    QUrl qmlSource = QUrl(QStringLiteral("qrc:/main.qml"));
    // The Qt modules of the shell and its first pages, loaded before any of them. A page that
    // imports another module with a plugin waits for the main thread's first look at QML.
    QUrl moduleImports = QUrl(QStringLiteral("qrc:/ModuleImports.qml"));
    // The pages a start may show first: their types load beside the root document's while the
    // rest of the application is built.
    QList<QUrl> firstPages = { QUrl(QStringLiteral("qrc:/pages/configPage.qml")),
        QUrl(QStringLiteral("qrc:/pages/LoginPage.qml")) };
};

// 0: normal end, or another instance runs; 1: a start-up failure; otherwise the loop's code.
int runApplication(int &argc, char **argv, const StartupOptions &options = StartupOptions());

// The main window's pen and power key reach the pages and the order manager as the facade's
// epaper_tablet_event, imageAreaClicked and powerButtonPressed.
void connectViewToFacade(View &view, TabletAdapter &facade);

#ifndef VARDEON_DEVICE_BUILD
// A desktop in place of the panel: the mouse writes on view as the pen, and the stand-in panel's
// ink shows over the window until a page is opened or closed (writing switched on or off).
void connectDesktopPen(View &view);
#endif

// Sends every diagnostic of every thread to the process's one log writer.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Makes the bundled Rubik font the application font.
void installAppDefaultFont();

// Entries of /proc/<pid>/fd/ ("." and ".." included), for the start-up log.
int get_num_fds();

// The installed bus policy file.
QString confpath();
