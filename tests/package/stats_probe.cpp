// A tiny program that writes a statistic twice through the statistics store: the first write
// makes the file "<folder>/Vardeon_stats.ini", the second replaces it. It says on its standard
// output when the replacement starts and when the store reports it in the file.

#include "epaperstats.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1)
        return 2;
    EPaperStats stats(args.first() + QStringLiteral("/Vardeon_stats.ini"), QSettings::IniFormat);
    stats.setValue(QStringLiteral("LOGIN_ATTEMPTS"), QStringLiteral("1"));
    std::fputs("REPLACING\n", stdout);
    std::fflush(stdout);
    stats.setValue(QStringLiteral("LOGIN_ATTEMPTS"), QStringLiteral("2"));
    if (!stats.waitForIdle(10000))
        return 1;
    std::fputs("STORED\n", stdout);
    std::fflush(stdout);
    return 0;
}
