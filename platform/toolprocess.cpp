#include "toolprocess.h"

#include <QElapsedTimer>
#include <QFile>

#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// How long one wait for output lasts: a program that ended is noticed this late at most, even
// when something it started keeps its output open. Once both outputs are closed the program is
// looked at every 2 ms.
constexpr int WaitSliceMs = 20;

class Pipe
{
public:
    Pipe() { m_ok = ::pipe2(m_fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    bool ok() const { return m_ok; }
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    void closeRead() { closeFd(m_fds[0]); }
    void closeWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int m_fds[2] = { -1, -1 };
    bool m_ok = false;
};

// Reads what is there now; false once the writer closed its end (or on an error).
bool readAvailable(int fd, QByteArray &into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && errno == EAGAIN;
    }
}

// Waits for the program's output or its end. True once it has ended (and been reaped).
bool collect(pid_t pid, Pipe &out, Pipe &err, ToolProcess::Result &result, int waitMs)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (Pipe *pipe : { &out, &err }) {
        if (pipe->readEnd() >= 0)
            fds[count++] = pollfd { pipe->readEnd(), POLLIN, 0 };
    }
    if (count > 0)
        ::poll(fds, count, waitMs);
    else
        ::usleep(useconds_t(qMin(waitMs, 2)) * 1000);
    if (out.readEnd() >= 0 && !readAvailable(out.readEnd(), result.out))
        out.closeRead();
    if (err.readEnd() >= 0 && !readAvailable(err.readEnd(), result.err))
        err.closeRead();
    int status = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(pid, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    return reaped == pid || (reaped < 0 && errno == ECHILD);
}

void drain(Pipe &pipe, QByteArray &into)
{
    if (pipe.readEnd() >= 0)
        readAvailable(pipe.readEnd(), into);
}

} // namespace

namespace ToolProcess {

Result run(const QString &program, const QStringList &arguments, int timeLimitMs, Group group)
{
    Result result;
    Pipe out;
    Pipe err;
    if (!out.ok() || !err.ok()) {
        result.startError = errno;
        return result;
    }

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words { path };
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program starts with no signal blocked and every signal at its default action, as
    // the caller's thread may block some and the application handles others.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (group == Group::Own) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = -1;
    // glibc's posix_spawn shares the address space with the child until its exec and reports a
    // program that cannot be loaded as its own error.
    const int failure = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        result.startError = failure;
        return result;
    }
    result.started = true;
    out.closeWrite();
    err.closeWrite();
    ::fcntl(out.readEnd(), F_SETFL, O_NONBLOCK);
    ::fcntl(err.readEnd(), F_SETFL, O_NONBLOCK);

    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qMax(timeLimitMs, 0);
    for (;;) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0) {
            result.timedOut = true;
            ::kill(group == Group::Own ? -pid : pid, SIGKILL);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            break;
        }
        if (collect(pid, out, err, result, int(qMin<qint64>(left, WaitSliceMs))))
            break;
    }
    drain(out, result.out);
    drain(err, result.err);
    return result;
}

} // namespace ToolProcess
