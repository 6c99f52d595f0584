#include "loginthrottle.h"

#include "recordreplacer.h"

#include <QFile>

#include <climits>

#include <QtDebug>

namespace {

const QString kFailures = QStringLiteral("failures");
// The time since the device started at the failure, and the wait that was left then.
const QString kBootAt = QStringLiteral("bootAt");
const QString kWaitLeft = QStringLiteral("waitLeft");
// The start of the device the time since it was counted on (LoginClock::bootId).
const QString kBootId = QStringLiteral("bootId");
// The entry of every name not counted, after a start that did not know the count.
const QString kUnknown = QStringLiteral("unknown");

const QString kNames = QStringLiteral("names");
const QString kOthers = QStringLiteral("others");

int failuresOf(const QJsonObject &entry)
{
    return entry.value(kFailures).toInt();
}

} // namespace

constexpr LoginThrottle::Policy LoginThrottle::kLoginPage;
constexpr LoginThrottle::Policy LoginThrottle::kLockPage;
constexpr qint64 LoginThrottle::kUnknownWaitMs;
constexpr int LoginThrottle::kRecordWaitMs;
constexpr int LoginThrottle::kStartRecordWaitMs;

LoginThrottle::LoginThrottle(const QString &filePath, const QString &copyPath, const LoginClock *clock,
    Policy policy, StartWait startWait, const QHash<QString, int> &countedBefore)
    : m_file(filePath)
    , m_copy(copyPath)
    , m_fileWriter(
          filePath, QStringLiteral("the record of failed logins"), 0600, std::make_shared<RecordReplacer>())
    , m_clock(clock)
    , m_policy(policy)
{
    if (!copyPath.isEmpty())
        m_copyWriter = std::make_unique<LatestFileWriter>(copyPath,
            QStringLiteral("the copy of the record of failed logins"), 0600,
            std::make_shared<RecordReplacer>());
    // The copy is missing at the first start after a start of the device. When the data folder's
    // record cannot be written then, a run before the restart may have counted failures that
    // neither holds.
    m_sameDeviceStart = m_copy.exists();
    const FailureRecord::Content stored = m_file.read();
    const FailureRecord::Content copy = m_copy.read();
    const FailureRecord::Content &newest
        = copy.valid && (!stored.valid || copy.sequence > stored.sequence) ? copy : stored;
    m_names = newest.data.value(kNames).toObject();
    m_others = newest.data.value(kOthers).toObject();
    m_sequence = qMax(stored.sequence, copy.sequence);
    m_recordRead = newest.valid;
    if (!m_recordRead) {
        // Failures counted before there were records hold the lock-down they earned; the waits
        // came later, so they start none of their own. Written with the start below, so the next
        // start reads them from the record.
        for (auto it = countedBefore.constBegin(); it != countedBefore.constEnd(); ++it) {
            if (it.value() > 0)
                m_names.insert(it.key(), QJsonObject { { kFailures, it.value() }, { kWaitLeft, 0.0 } });
        }
    }
    // The records are made now, while the disk may still have room, and written in place from then
    // on: what they hold is written again, which shows whether the data folder's record can be.
    m_startSave = queueSave();
    if (startWait == StartWait::Own)
        finishStart(QDeadlineTimer(kStartRecordWaitMs));
}

void LoginThrottle::finishStart(const QDeadlineTimer &deadline)
{
    if (m_startFinished)
        return;
    m_startFinished = true;
    if (saved(m_startSave, deadline) || m_sameDeviceStart)
        return;
    qWarning() << "LoginThrottle: the failed-login count before this start is unknown, the data folder "
                  "cannot be written; every name waits"
               << kUnknownWaitMs / 1000 << "s";
    m_others = QJsonObject { { kUnknown, true }, { kBootAt, double(this->clock().bootMs()) },
        { kBootId, this->clock().bootId() }, { kWaitLeft, double(kUnknownWaitMs) } };
    // Names counted before whose own wait is longer keep it; the others wait the hour. Their
    // failures stay counted (a lock-down they earned, one taken over from an older version's
    // statistics among them): the hour replaces their wait, not their count, and is written with
    // them, so that no later start reads them as names without failures.
    for (const QString &name : m_names.keys()) {
        const QJsonObject entry = m_names.value(name).toObject();
        if (remainingMs(entry) > kUnknownWaitMs)
            continue;
        if (failuresOf(entry) <= 0) {
            m_names.remove(name);
            continue;
        }
        QJsonObject waiting = m_others;
        waiting.insert(kFailures, failuresOf(entry));
        m_names.insert(name, waiting);
    }
    save();
}

const LoginClock &LoginThrottle::clock() const
{
    static const SystemLoginClock system;
    return m_clock ? *m_clock : system;
}

// The wait that this many failures earn: the first wait, doubled for each failure after the
// one that started it, up to the cap.
qint64 LoginThrottle::earnedWaitMs(int failures) const
{
    qint64 wait = m_policy.firstWaitMs;
    for (int i = m_policy.failuresBeforeWait; i < failures && wait < m_policy.maxWaitMs; ++i)
        wait *= 2;
    return qMin(wait, m_policy.maxWaitMs);
}

QJsonObject LoginThrottle::content(const QJsonObject &names) const
{
    QJsonObject content { { kNames, names } };
    if (!m_others.isEmpty())
        content.insert(kOthers, m_others);
    return content;
}

bool LoginThrottle::save(int waitMs)
{
    return saved(queueSave(), QDeadlineTimer(waitMs));
}

LoginThrottle::HandOver LoginThrottle::queueSave()
{
    // A record holds as many names as fit; the names dropped first are those with the shortest
    // wait still running and the fewest failures. Memory keeps them until the program ends.
    QJsonObject names = m_names;
    while (!names.isEmpty() && !FailureRecord::fits(content(names))) {
        auto least = names.constBegin();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
            const QJsonObject entry = it.value().toObject();
            const QJsonObject leastEntry = least.value().toObject();
            const qint64 wait = remainingMs(entry);
            const qint64 leastWait = remainingMs(leastEntry);
            if (wait < leastWait || (wait == leastWait && failuresOf(entry) < failuresOf(leastEntry)))
                least = it;
        }
        names.remove(least.key());
    }
    ++m_sequence;
    const QByteArray bytes = RecordReplacer::bytes(content(names), m_sequence);
    HandOver handOver;
    handOver.copy = m_copyWriter ? m_copyWriter->queue(bytes) : 0;
    handOver.file = m_fileWriter.queue(bytes);
    return handOver;
}

bool LoginThrottle::saved(const HandOver &handOver, const QDeadlineTimer &deadline)
{
    // Both are written at the same time; the waits share one bound.
    const auto left = [&deadline] { return int(qBound<qint64>(0, deadline.remainingTime(), INT_MAX)); };
    const bool copied
        = m_copyWriter && m_copyWriter->wait(handOver.copy, left()) == LatestFileWriter::Written;
    if (m_fileWriter.wait(handOver.file, left()) == LatestFileWriter::Written)
        return true;
    qWarning() << "LoginThrottle: the failed-login count could not be saved in the data folder;"
               << (copied ? "the runtime folder keeps it until the device restarts"
                          : "it holds in memory until the program ends");
    return false;
}

QJsonObject LoginThrottle::entryOf(const QString &userName) const
{
    // Once its wait is over, the hour of a start that did not know the count is gone for good;
    // kept, a new start of the device would begin it again. A name keeps its failures.
    if (!m_others.isEmpty() && remainingMs(m_others) == 0)
        m_others = QJsonObject();
    if (!m_names.contains(userName))
        return m_others;
    const QJsonObject entry = m_names.value(userName).toObject();
    if (entry.value(kUnknown).toBool() && remainingMs(entry) == 0) {
        const QJsonObject counted { { kFailures, failuresOf(entry) } };
        m_names.insert(userName, counted);
        return counted;
    }
    return entry;
}

qint64 LoginThrottle::remainingMs(const QJsonObject &entry) const
{
    const bool unknown = entry.value(kUnknown).toBool();
    const int failures = failuresOf(entry);
    if (!unknown && failures < m_policy.failuresBeforeWait)
        return 0;
    const qint64 earned = unknown ? kUnknownWaitMs : earnedWaitMs(failures);
    // Compared as doubles, so no stored value (a damaged entry) overflows the conversion. Another
    // boot id, or a time since the start that is earlier than at the failure, means the device
    // restarted since; at least the time since that start has passed then. An entry without a boot
    // id (or a device whose boot id cannot be read) is told apart by the time alone.
    const double bootAt = entry.value(kBootAt).toDouble();
    const double bootNow = double(clock().bootMs());
    const QString bootId = entry.value(kBootId).toString();
    const bool sameStart = bootNow >= bootAt && (bootId.isEmpty() || bootId == clock().bootId());
    const double passed = sameStart ? bootNow - bootAt : bootNow;
    const double left = entry.value(kWaitLeft).toDouble(double(earned)) - passed;
    if (!(left > 0))
        return 0;
    return left >= double(earned) ? earned : qint64(left);
}

qint64 LoginThrottle::remainingWaitMs(const QString &userName) const
{
    return remainingMs(entryOf(userName));
}

void LoginThrottle::recordFailure(const QString &userName)
{
    const int failures = failuresOf(entryOf(userName)) + 1;
    QJsonObject entry { { kFailures, failures } };
    if (failures >= m_policy.failuresBeforeWait) {
        entry.insert(kBootAt, double(clock().bootMs()));
        entry.insert(kBootId, clock().bootId());
        entry.insert(kWaitLeft, double(earnedWaitMs(failures)));
    }
    m_names.insert(userName, entry);
    save();
}

int LoginThrottle::failures(const QString &userName) const
{
    return m_recordRead || !m_names.isEmpty() ? failuresOf(entryOf(userName)) : -1;
}

void LoginThrottle::recordSuccess(const QString &userName)
{
    const QJsonObject before = entryOf(userName);
    if (m_others.isEmpty())
        m_names.remove(userName);
    else
        m_names.insert(userName, QJsonObject { { kFailures, 0 } });
    if (!before.isEmpty() && before != m_names.value(userName).toObject())
        save();
}

bool LoginThrottle::stopWriting()
{
    bool ended = m_fileWriter.stop();
    if (m_copyWriter)
        ended = m_copyWriter->stop() && ended;
    return ended;
}

void LoginThrottle::removeRecords()
{
    for (const QString &path : { m_fileWriter.path(), m_copyWriter ? m_copyWriter->path() : QString() }) {
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

QString LoginThrottle::refusalMessage(qint64 remainingMs)
{
    const qint64 seconds = (remainingMs + 999) / 1000;
    return QStringLiteral("Too many failed logins for this user. Please try again in %1 seconds.")
        .arg(seconds);
}
