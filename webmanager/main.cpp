// VardeonWebManager: the tablet's small web server for the dashboard of the tablet
// application's settings and statistics.
#include "allocatorlimits.h"
#include "appversion.h"
#include "filelogger.h"
#include "global.h"
#include "httplistener.h"
#include "httpsessionstore.h"
#include "requestmapper.h"
#include "staticfilecontroller.h"
#include "templatecache.h"
#include "webmanageradapter.h"
#include "webmanagerstartup.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtDebug>

namespace {
QSettings *groupSettings(const QString &fileName, const QString &group, QObject *parent)
{
    auto *settings = new QSettings(fileName, QSettings::IniFormat, parent);
    settings->beginGroup(group);
    return settings;
}
} // namespace

int main(int argc, char *argv[])
{
    AllocatorLimits::webManager().apply();
    qInstallMessageHandler(writeDiagnosticToStandardError);
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("VardeonWebManager"));
    app.setOrganizationName(QStringLiteral("Olvenra"));
    app.setOrganizationDomain(QStringLiteral("Pendrith"));
    app.setApplicationVersion(QStringLiteral(VARDEON_VERSION_TEXT));
    initWebManagerResources();

    const QString configFileName = searchConfigFile();

    QSettings *logSettings = groupSettings(configFileName, QStringLiteral("logging"), &app);
    auto *logger = new FileLogger(logSettings, 10000, &app);

    QSettings *templateSettings = groupSettings(configFileName, QStringLiteral("templates"), &app);
    templateCache = new TemplateCache(templateSettings, &app);

    QSettings *sessionSettings = groupSettings(configFileName, QStringLiteral("sessions"), &app);
    sessionStore = new HttpSessionStore(sessionSettings, &app);
    sessionStore->setLoginKey(RequestMapper::LoginKey);

    QSettings *fileSettings = groupSettings(configFileName, QStringLiteral("docroot"), &app);
    staticFileController = new StaticFileController(fileSettings, &app);

    QSettings *listenerSettings = groupSettings(configFileName, QStringLiteral("listener"), &app);
    auto *listener = new HttpListener(listenerSettings, new RequestMapper(&app), &app);

    webManagerAdapter = new WebManagerAdapter(configFileName);

    // The listener starts accepting with the event loop (its call is queued first): the start
    // is announced once it does, so a client that waits for the line finds the server serving.
    QMetaObject::invokeMethod(
        &app, [&app] { qInfo("%s has started", qPrintable(app.applicationName())); }, Qt::QueuedConnection);
    const int exitCode = app.exec();
    qInfo("%s has stopped", qPrintable(app.applicationName()));
    listener->close(); // no worker may still be routing while the router goes
    delete templateSettings;
    delete logger;
    return exitCode;
}
