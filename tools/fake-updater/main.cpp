// Plays the updater process on the shared-memory channel of the tablet application.
//
// Reads one command per line on stdin and answers one line on stdout:
//   send <text>      writes <text> to the updater's message segment        -> "sent"
//   percent <text>   writes <text> to the updater's percentage segment     -> "sent"
//   read             reads the application's message segment once          -> "read:<text>"
//   hold             attaches to the application's message segment         -> "held" / "none"
//   unhold           detaches from it again                                 -> "released"
// End of input ends the program (and with it every segment it still holds).

#include "vardeonipc.h"
#include "vocabulary.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString updater = QStringLiteral("VardeonUpdater");
    const QString application = QStringLiteral("Vardeon");
    VardeonIPC channel(application, updater);
    QSharedMemory held(generateKeyHash(application, QStringLiteral("_ipcMemKey"), QCryptographicHash::Sha1));

    QTextStream in(stdin);
    QTextStream out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("send")) {
            channel.IPCWrite(argument);
            out << "sent" << Qt::endl;
        } else if (command == QLatin1String("percent")) {
            channel.IPCWritePercentage(argument);
            out << "sent" << Qt::endl;
        } else if (command == QLatin1String("read")) {
            out << "read:" << channel.IPCRead(true) << Qt::endl;
        } else if (command == QLatin1String("hold")) {
            out << (held.attach() ? "held" : "none") << Qt::endl;
        } else if (command == QLatin1String("unhold")) {
            held.detach();
            out << "released" << Qt::endl;
        } else {
            out << "unknown" << Qt::endl;
        }
    }
    return 0;
}
