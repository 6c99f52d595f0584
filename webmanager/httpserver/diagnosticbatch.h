#pragma once

#include <QByteArray>

// Diagnostic lines that a thread writes to standard error while it answers requests, gathered
// and written together: a worker answering request after request then makes one write(2) for
// many lines instead of one for each. Lines keep their order and stay whole: a write holds
// whole lines only, and no more than PIPE_BUF bytes unless a single line is longer, so the
// lines of several threads never mix. What a thread gathered is written when its batch ends,
// before it waits for a slow client, when it would grow past PIPE_BUF bytes, when its first
// line has waited 100 ms, and at once with a line marked urgent (warnings and worse).
class DiagnosticBatch
{
public:
    // Gathers the lines of this thread until the batch ends; batches nest, and the outermost
    // one writes them.
    DiagnosticBatch();
    ~DiagnosticBatch();
    DiagnosticBatch(const DiagnosticBatch &) = delete;
    DiagnosticBatch &operator=(const DiagnosticBatch &) = delete;

    // Writes lines (whole lines, each ending in a line feed) to standard error, or gathers
    // them while a batch is open on this thread.
    static void write(const QByteArray &lines, bool urgent);
    // Writes what this thread has gathered so far.
    static void writeGathered();
};
