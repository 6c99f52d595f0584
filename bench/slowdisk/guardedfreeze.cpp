#include "guardedfreeze.h"

#include "loopdisk.h"

#include <QFile>

#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks the guard: a session of its own (an interrupt of the terminal does not reach it) that
// sleeps boundMs and then runs "fsfreeze -u mountPoint". Only async-signal-safe calls after the
// fork: the arguments are made before it.
pid_t startGuard(const QString &mountPoint, int boundMs)
{
    const QByteArray program = QFile::encodeName(LoopDisk::systemTool(QStringLiteral("fsfreeze")));
    const QByteArray target = QFile::encodeName(mountPoint);
    char thawOption[] = "-u";
    char *const arguments[] = { const_cast<char *>(program.constData()), thawOption,
        const_cast<char *>(target.constData()), nullptr };
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setsid();
    ::close_range(3, ~0U, 0);
    timespec rest { boundMs / 1000, (boundMs % 1000) * 1000000L };
    while (::nanosleep(&rest, &rest) != 0) { }
    ::execv(arguments[0], arguments);
    ::_exit(127);
}

} // namespace

GuardedFreeze::GuardedFreeze(const QString &mountPoint, int boundMs)
    : m_disk(mountPoint)
{
    if (m_disk.isFrozen())
        m_guard = startGuard(mountPoint, boundMs);
}

GuardedFreeze::~GuardedFreeze()
{
    thaw();
}

void GuardedFreeze::thaw()
{
    m_disk.thaw();
    if (m_guard > 0) {
        ::kill(m_guard, SIGKILL);
        ::waitpid(m_guard, nullptr, 0);
        m_guard = -1;
    }
}
