#pragma once

#include "taskrunner.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>

#include <functional>
#include <memory>

// The writes into one folder, off the caller's thread. Per file the write asked for last wins:
// one still waiting is replaced by a newer one, and one asked for while a write of the same file
// is under way starts when that one has ended, so an earlier write never lands over a later one.
// Writes of different files run side by side, on threads of their own that the program's end
// does not wait for. Copies share the writes.
//
// stop() is the barrier before the folder's files are removed: the writes still waiting are
// dropped, later ones are refused, and those under way are awaited. No wait here lasts longer
// than MaxWaitMs: a disk that stopped answering holds nobody up for ever (what was left is logged).
class FileWrites
{
public:
    using Write = std::function<void()>;
    // Bulk writes (many files at once, nobody waiting for one of them) give their turn on the
    // threads to the others: a file that the next step waits for is not queued behind them.
    enum class Turn { Next, Bulk };
    // Held by writes (captured in them); see ticket().
    using Ticket = std::shared_ptr<void>;

    static constexpr int MaxWaitMs = 3000;

    // One write of a batch (see putBatch()).
    struct Item
    {
        QString file;
        Write write;
        // Dropped when a write of file already waits or runs: for a copy that must not replace
        // what is on its way.
        bool onlyWhenIdle = false;
    };
    using Items = QVector<Item>;
    // Works a batch's writes out; runs off the caller's thread.
    using Batch = std::function<Items()>;

    // runner runs each write (in the order handed over); threads of these writes' own by default,
    // where a write's turn counts.
    explicit FileWrites(TaskRunner runner = TaskRunner());

    // Makes write the next write of file (a name the callers agree on, e.g. relative to the
    // folder). False after stop(): write is dropped.
    bool put(const QString &file, Write write, Turn turn = Turn::Next) const;
    // Hands many writes over in one call: batch runs on the runner and each write it returns is
    // then made the next write of its file as put() would, in the batch's order. They rank as
    // asked for now: a write of the same file asked for (or a file settled) after this call wins
    // over the batch's, which is then dropped. False after stop(): batch is dropped unrun.
    bool putBatch(Batch batch, Turn turn = Turn::Next) const;
    // True while a write of file waits or runs.
    bool busy(const QString &file) const;
    // Drops the writes of file that have not begun and waits for one under way: the caller may
    // then write the file itself. False when one still runs after MaxWaitMs.
    bool settle(const QString &file) const;
    // Waits for every write asked for so far; false when some still wait or run after maxMs.
    bool waitForAll(int maxMs = MaxWaitMs) const;
    // Drops the writes still waiting, refuses later ones and waits for those under way; false when
    // some still run after maxMs.
    bool stop(int maxMs = MaxWaitMs) const;
    // True once stop() was called: the folder is about to be removed, and nothing more is written.
    bool stopped() const;
    // The files with a write waiting or running.
    QStringList pending() const;

    // done runs on context's thread once every copy of the ticket is gone: each write that
    // captured one has ended or was dropped. Never after forget(context).
    Ticket ticket(QObject *context, std::function<void()> done) const;
    // No done of a ticket reaches context once this returns (its owner calls it before it goes).
    void forget(QObject *context) const;

    // The threads of writes given no runner (a test may hold them).
    static QThreadPool *threads();

private:
    struct Entry;
    struct State;
    struct Contexts;
    struct Completion;
    struct Listing;
    static void dispatch(const std::shared_ptr<State> &state, const QString &file, Write write, Turn turn);
    static void ended(const std::shared_ptr<State> &state, const QString &file, bool begun);
    static void listBatch(
        const std::shared_ptr<State> &state, const std::shared_ptr<Listing> &listing, Batch batch, Turn turn);
    static void run(const std::shared_ptr<State> &state, std::function<void()> task, Turn turn);
    static bool waitUntilIdle(State &state, const QString &file, int maxMs, const char *what);

    std::shared_ptr<State> m_state;
};
