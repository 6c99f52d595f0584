/*
 * Gathers each thread's diagnostic lines in a thread-local buffer while a DiagnosticBatch is open
 * on that thread. The constructor and destructor count the nesting depth, and only the outermost
 * destructor flushes. write() sends lines straight to standard error when no batch is open.
 * Otherwise it appends them, flushing before the buffer would pass PIPE_BUF and after an urgent
 * line, a full buffer or an old first line.
 */
#include "diagnosticbatch.h"

#include <cerrno>
#include <chrono>
#include <climits>

#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kLongestWait { 100 };

struct Gathered
{
    int depth = 0; // batches open on the thread
    QByteArray lines;
    std::chrono::steady_clock::time_point firstLine;
};

thread_local Gathered t_gathered;

// Loops over partial writes and retries after EINTR; any other error, or a write of zero bytes,
// drops the rest.
void writeAll(const char *data, size_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= size_t(n);
    }
}

} // namespace

DiagnosticBatch::DiagnosticBatch()
{
    ++t_gathered.depth;
}

DiagnosticBatch::~DiagnosticBatch()
{
    if (--t_gathered.depth == 0)
        writeGathered();
}

void DiagnosticBatch::write(const QByteArray &lines, bool urgent)
{
    Gathered &gathered = t_gathered;
    if (gathered.depth == 0) {
        writeAll(lines.constData(), size_t(lines.size()));
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Flushing first keeps each write within PIPE_BUF: with 4096, 4000 gathered bytes plus 200 new
    // ones go out alone before the 200 are kept.
    if (gathered.lines.size() + lines.size() > PIPE_BUF)
        writeGathered();
    if (gathered.lines.isEmpty())
        gathered.firstLine = now;
    gathered.lines.append(lines);
    // The age of the first line is checked only when another line arrives; no timer flushes a
    // buffer that sits idle.
    if (urgent || gathered.lines.size() >= PIPE_BUF || now - gathered.firstLine >= kLongestWait)
        writeGathered();
}

void DiagnosticBatch::writeGathered()
{
    Gathered &gathered = t_gathered;
    if (gathered.lines.isEmpty())
        return;
    writeAll(gathered.lines.constData(), size_t(gathered.lines.size()));
    gathered.lines.clear(); // keeps its capacity for the next lines
}
