#include "localtimestamp.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace {

constexpr qint64 MsPerDay = 24 * 60 * 60 * 1000;
constexpr qint64 JulianDayOfEpoch = 2440588;
// The device's time zone can be changed while the program runs: the offset is looked up
// again at least this often, so lines follow a new zone within a minute.
constexpr qint64 RecheckMs = 60 * 1000;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

qint64 offsetAt(qint64 msecs)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc()) * 1000;
}

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

} // namespace

qint64 LocalTimeStamp::nextDayStart(qint64 msecs)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).date();
    return today.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

void LocalTimeStamp::lookUpOffset(qint64 msecs)
{
    m_offset = offsetAt(msecs);
    m_from = msecs;
    // A day holds at most one change of the offset: when the next midnight has another
    // offset, the change lies between, and is found to the millisecond.
    qint64 until = nextDayStart(msecs);
    if (offsetAt(until) != m_offset) {
        qint64 same = msecs;
        while (until - same > 1) {
            const qint64 middle = same + (until - same) / 2;
            (offsetAt(middle) == m_offset ? same : until) = middle;
        }
    }
    m_until = std::min(until, msecs + RecheckMs);
}

void LocalTimeStamp::append(QByteArray &out, qint64 msecs)
{
    if (msecs < m_from || msecs >= m_until)
        lookUpOffset(msecs);
    const qint64 local = msecs + m_offset;
    const qint64 day = floorDiv(local, MsPerDay);
    if (m_datePart.isEmpty() || day != m_day) {
        m_day = day;
        m_datePart = QDate::fromJulianDay(day + JulianDayOfEpoch).toString(Qt::ISODate).toLatin1();
        m_datePart.append('T');
    }
    int rest = int(local - day * MsPerDay);
    const int ms = rest % 1000;
    rest /= 1000;
    out.append(m_datePart);
    appendDigits(out, rest / 3600, 2);
    out.append(':');
    appendDigits(out, rest / 60 % 60, 2);
    out.append(':');
    appendDigits(out, rest % 60, 2);
    out.append('.');
    appendDigits(out, ms, 3);
}
