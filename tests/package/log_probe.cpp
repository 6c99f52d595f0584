// A tiny program that logs like the tablet application: the version, the program folder given
// as the first argument, the process-wide message handler, and one line per remaining argument
// ("--lines N" instead logs N numbered lines).

#include "logger.h"
#include "platformpaths.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.198 MVP"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    PlatformPaths::setApplicationDir(args.first());
    qInstallMessageHandler(&Logger::messageHandler);
    if (args.size() == 3 && args.at(1) == QLatin1String("--lines")) {
        const int count = args.at(2).toInt();
        for (int i = 0; i < count; ++i)
            qInfo("line %d", i);
    } else {
        for (const QString &line : args.mid(1))
            qInfo().noquote() << line;
    }
    qWarning().noquote() << "probe done";
    return 0;
}
