// Holds a System V shared memory segment at the key of each message segment of the updater channel
// whose side is named on the command line ("Vardeon", "VardeonUpdaterPercent", ...), as a program
// of another test holds one whose key file met the inode of this one's. The key files are made in
// TMPDIR, where the channel makes them. Prints "held" once it holds them all, and removes them
// when stdin ends.
#include "keyhash.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSharedMemory>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    std::vector<int> held;
    for (const QString &side : app.arguments().mid(1)) {
        const QByteArray keyFile = QFile::encodeName(
            QSharedMemory(generateKeyHash(side, QStringLiteral("_ipcMemKey"), QCryptographicHash::Sha1))
                .nativeKey());
        const int fd = ::open(keyFile.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        const key_t key = ::ftok(keyFile.constData(), 'Q');
        const int id = key == -1 ? -1 : ::shmget(key, 8, IPC_CREAT | IPC_EXCL | 0600);
        if (id == -1 || ::shmat(id, nullptr, 0) == reinterpret_cast<void *>(-1)) {
            out << "failed " << side << ": " << std::strerror(errno) << Qt::endl;
            return 1;
        }
        held.push_back(id);
    }
    out << "held" << Qt::endl;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) { }
    for (const int id : held)
        ::shmctl(id, IPC_RMID, nullptr);
    return 0;
}
