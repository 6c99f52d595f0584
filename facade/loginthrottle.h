#pragma once

#include "failurerecord.h"
#include "latestfilewriter.h"
#include "loginclock.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <memory>

// Failed secrets counted per name. From a number of failures on, the name is refused for a first
// wait, and every further failure doubles it up to a cap; a success clears the name.
//
// The login page counts per user name: after five failures 60 s, doubling up to about 17 hours.
// The lock page counts all its PINs under one name: after three failures 30 s, doubling up to
// an hour.
//
// The counts are kept in memory and in two records written in place (FailureRecord): one in the
// data folder, which outlives a restart of the device and can still be written when the disk is
// full, and a copy in the program's runtime folder, which outlives a restart of the program while
// the data folder is read-only. The first start after a start of the device that cannot write the
// data folder's record does not know what a run before counted: every name then waits an hour
// from that start (kUnknownWaitMs); a name not counted counts from 0 after it, a name counted
// keeps its failures.
//
// The records are written on threads of their own (LatestFileWriter): a failure waits for them
// at most kRecordWaitMs, and a start at most kStartRecordWaitMs for the data folder's record,
// whatever the disk does; throttles started together share that bound (StartWait::Shared). A record the data
// folder's disk has not taken by then counts as one that cannot be written. A start may wait longer than a
// tap: a disk that is only slow (a worn flash chip, a busy device) would otherwise make every start of the
// device one that knows no count.
//
// A wait is counted on the time since the device started (LoginClock), which cannot be set. After
// a new start of the device, which begins that time again, the wait lasts at most what was left
// of it, counted from that start.
class LoginThrottle
{
public:
    struct Policy
    {
        int failuresBeforeWait; // the failure that starts the first wait
        qint64 firstWaitMs;
        qint64 maxWaitMs;
    };
    static constexpr Policy kLoginPage { 5, 60000, qint64(60000) << 10 };
    static constexpr Policy kLockPage { 3, 30000, 3600000 };
    static constexpr qint64 kUnknownWaitMs = 3600000;
    // The longest a failure waits for the records, and a start.
    static constexpr int kRecordWaitMs = 400;
    static constexpr int kStartRecordWaitMs = 3000;

    // Own: the constructor waits for the start's write itself, at most kStartRecordWaitMs.
    // Shared: it only hands the write over, and finishStart() waits, with a deadline shared by
    // every throttle started at the same time, so that their records are written side by side.
    enum class StartWait { Own, Shared };

    // filePath is the record in the data folder, copyPath its copy in the runtime folder (empty
    // when there is none); both are read and written under the device key, so the settings store
    // must be in place. clock outlives the throttle; without one the throttle reads the device's.
    // countedBefore holds failures per name counted where there was no record yet (an older
    // version's statistics): when neither record can be read they are taken over, without a wait
    // of their own, and written with the start.
    LoginThrottle(const QString &filePath, const QString &copyPath, const LoginClock *clock = nullptr,
        Policy policy = kLoginPage, StartWait startWait = StartWait::Own,
        const QHash<QString, int> &countedBefore = {});

    // Waits until deadline at most for the start's write (once; later calls return at once).
    // When the data folder's record did not take it and no copy tells that the device ran this
    // program since its start, the count before this start is unknown: every name waits an hour.
    void finishStart(const QDeadlineTimer &deadline);

    // How long userName must still wait before a login is checked, in ms; 0 when it may try.
    qint64 remainingWaitMs(const QString &userName) const;
    void recordFailure(const QString &userName);
    // The failures counted for userName, kept over restarts; -1 when no record of a run before was
    // read (a new device, or records that cannot be read).
    int failures(const QString &userName) const;
    void recordSuccess(const QString &userName);

    // Before the records are removed: nothing is written to them any more (what was handed over
    // is awaited a bounded time, see LatestFileWriter::stop). False when a write still runs.
    bool stopWriting();
    // Removes the record and its copy (after stopWriting()): the next start knows no failures
    // and counts from 0, as on a new device.
    void removeRecords();

    // The login page's text for a refused attempt.
    static QString refusalMessage(qint64 remainingMs);

private:
    const LoginClock &clock() const;
    // The hand-overs of one save to the copy's writer (0 without one) and the record's.
    struct HandOver
    {
        quint64 copy = 0;
        quint64 file = 0;
    };
    // Hands the content to the records' writers; waits for them up to waitMs and says whether the
    // data folder's record took it.
    bool save(int waitMs = kRecordWaitMs);
    HandOver queueSave();
    // Waits for both writes of a save at once, until deadline at most; whether the data folder's
    // record took it (the log says when not).
    bool saved(const HandOver &handOver, const QDeadlineTimer &deadline);
    // What the records hold: names and the entry of every other name.
    QJsonObject content(const QJsonObject &names) const;
    QJsonObject entryOf(const QString &userName) const;

    qint64 remainingMs(const QJsonObject &entry) const;
    qint64 earnedWaitMs(int failures) const;

    FailureRecord m_file;
    FailureRecord m_copy;
    LatestFileWriter m_fileWriter;
    // None without a runtime folder.
    std::unique_ptr<LatestFileWriter> m_copyWriter;
    const LoginClock *m_clock;
    Policy m_policy;
    qint64 m_sequence = 0;
    bool m_recordRead = false;
    // The start's write, until finishStart() has waited for it.
    HandOver m_startSave;
    bool m_startFinished = false;
    // The runtime folder's copy was there at the start: the device ran the program since it started.
    bool m_sameDeviceStart = false;
    // The entry of each name counted, and the one every other name has (empty, or the wait of a
    // start that did not know the count).
    // An hour of a start that did not know the count is dropped from a name once it is over.
    mutable QJsonObject m_names;
    mutable QJsonObject m_others;
};
