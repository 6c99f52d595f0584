// A tiny program that logs like the tablet application: the version, the program folder given
// as the first argument, the process-wide message handler, and one line per remaining argument
// ("--lines N" instead logs N numbered lines, "--wide N" N numbered lines of about 1 kB).
// Options before the lines: "--hold" says "logged" on standard output once the lines are
// logged and waits for a line on standard input before it logs "probe done" and ends;
// "--fatal" ends with a fatal message instead of "probe done".

#include "logger.h"
#include "platformpaths.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.198 MVP"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    PlatformPaths::setApplicationDir(args.takeFirst());
    const bool hold = args.removeAll(QStringLiteral("--hold")) > 0;
    const bool fatal = args.removeAll(QStringLiteral("--fatal")) > 0;
    qInstallMessageHandler(&Logger::messageHandler);
    if (args.size() == 2
        && (args.at(0) == QLatin1String("--lines") || args.at(0) == QLatin1String("--wide"))) {
        const QString padding
            = args.at(0) == QLatin1String("--wide") ? QString(1000, QLatin1Char('w')) : QString();
        const int count = args.at(1).toInt();
        for (int i = 0; i < count; ++i)
            qInfo().noquote() << QStringLiteral("line %1").arg(i) + padding;
    } else {
        for (const QString &line : args)
            qInfo().noquote() << line;
    }
    if (hold) {
        std::printf("logged\n");
        std::fflush(stdout);
        char answer[16];
        if (!std::fgets(answer, sizeof answer, stdin)) {
            Logger::waitForHandlerWritten(Logger::ExitWaitMs);
            return 3;
        }
    }
    if (fatal)
        qFatal("probe ends badly");
    qWarning().noquote() << "probe done";
    Logger::waitForHandlerWritten(Logger::ExitWaitMs);
    return 0;
}
