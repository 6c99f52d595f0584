#include "groupprocess.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The reaper's exit status when it had to kill something at the limit.
constexpr int kTimedOutStatus = 124;
// How long the caller waits past the limit for the reaper before it kills the group itself.
constexpr int kReaperGraceMs = 3000;
constexpr long kPollNs = 10 * 1000 * 1000;

// Everything below runs in the forked child of a threaded program: system calls only, no
// allocation, no locks.

long nowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void pause10ms()
{
    const timespec wait { 0, kPollNs };
    ::nanosleep(&wait, nullptr);
}

void closeInheritedFiles()
{
    rlimit limit {};
    const long last
        = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? long(limit.rlim_cur) : 65536;
    for (long fd = 3; fd < last; ++fd)
        ::close(int(fd));
}

// The parent process id from the text of /proc/<pid>/stat: "<pid> (<name>) <state> <ppid> ...".
pid_t parentFromStat(const char *text, long size)
{
    long close = -1;
    for (long i = 0; i < size; ++i) {
        if (text[i] == ')')
            close = i;
    }
    if (close < 0 || close + 4 >= size)
        return -1;
    long i = close + 4; // past ") S "
    pid_t parent = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        parent = parent * 10 + (text[i] - '0');
    return parent;
}

struct DirEntry
{
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Sends SIGKILL to every process whose parent is this one.
void killChildren()
{
    const pid_t self = ::getpid();
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long read = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (read <= 0)
            break;
        for (long at = 0; at < read;) {
            const auto *entry = reinterpret_cast<const DirEntry *>(entries + at);
            at += entry->length;
            pid_t pid = 0;
            const char *name = entry->name;
            for (; *name >= '0' && *name <= '9'; ++name)
                pid = pid * 10 + (*name - '0');
            if (*name != '\0' || pid <= 0)
                continue;
            char path[64] = "/proc/";
            int length = 6;
            for (const char *c = entry->name; *c && length < 50; ++c)
                path[length++] = *c;
            for (const char *c = "/stat"; *c; ++c)
                path[length++] = *c;
            path[length] = '\0';
            const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
            if (stat < 0)
                continue;
            char text[512];
            const long size = ::read(stat, text, sizeof text);
            ::close(stat);
            if (size > 0 && parentFromStat(text, size) == self)
                ::kill(pid, SIGKILL);
        }
    }
    ::close(proc);
}

// Kills and reaps every descendant until none is left: each killed child's own children come
// to this process, the subreaper, and are killed in the next round.
void killAll()
{
    for (;;) {
        killChildren();
        int status = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(-1, &status, WNOHANG)) > 0) { }
        if (reaped < 0 && errno == ECHILD)
            return;
        pause10ms();
    }
}

// The reaper: waits for the program (pid program) and whatever it left behind until the
// deadline, then kills what is still running. Never returns.
[[noreturn]] void reap(pid_t program, long deadline)
{
    closeInheritedFiles();
    int exitStatus = 0;
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
        if (reaped == program)
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (reaped < 0 && errno == ECHILD)
            ::_exit(exitStatus);
        if (reaped > 0)
            continue;
        if (nowMs() >= deadline) {
            killAll();
            ::_exit(kTimedOutStatus);
        }
        pause10ms();
    }
}

class ReapedProcess : public QProcess
{
public:
    explicit ReapedProcess(int timeLimitMs)
        : m_timeLimitMs(timeLimitMs)
    {
    }

protected:
    // Runs in the child between fork and exec: the child becomes the reaper in a process group
    // of its own, and its child goes on to run the program.
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        const long deadline = nowMs() + m_timeLimitMs;
        const pid_t program = ::fork();
        if (program == 0)
            return;
        if (program < 0)
            ::_exit(127);
        reap(program, deadline);
    }

private:
    int m_timeLimitMs;
};

} // namespace

namespace GroupProcess {

Result run(const QString &program, const QStringList &arguments, int timeLimitMs)
{
    Result result;
    const int limit = qMax(timeLimitMs, 0);
    ReapedProcess process(limit);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(limit))
        return result;
    result.started = true;
    process.closeWriteChannel();
    const qint64 group = process.processId();
    if (!process.waitForFinished(limit + kReaperGraceMs)) {
        ::kill(-pid_t(group), SIGKILL);
        process.waitForFinished(-1);
    }
    result.timedOut = process.exitStatus() == QProcess::CrashExit || process.exitCode() == kTimedOutStatus;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace GroupProcess
