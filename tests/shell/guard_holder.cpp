// Holds the tablet application's single-instance guard until stdin ends (or it is killed).
// Prints "claimed" or "refused".
#include "vardeonguard.h"

#include <QTextStream>

int main()
{
    VardeonGuard guard(QStringLiteral("VardeonApplication"));
    QTextStream out(stdout);
    const bool claimed = guard.tryToRun();
    out << (claimed ? "claimed" : "refused") << Qt::endl;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) { }
    return claimed ? 0 : 1;
}
