#pragma once

#include <QByteArray>
#include <QtGlobal>

// Local date and time of instants (milliseconds since the epoch) as Qt's ISO form with
// milliseconds, "yyyy-MM-ddTHH:mm:ss.zzz", without asking the C library for every instant:
// the offset from UTC is looked up once and kept for as long as it holds (to the next local
// midnight, or to a daylight-saving change found on the way there, and at most a minute, so
// a change of the device's time zone shows within a minute), and the date part is kept for
// its day. Not thread-safe: the owner serialises calls.
class LocalTimeStamp
{
public:
    // Appends the local time of msecs to out.
    void append(QByteArray &out, qint64 msecs);

    // The instant at which the local day after the one holding msecs begins (its first valid
    // local time when midnight is skipped by a daylight-saving change).
    static qint64 nextDayStart(qint64 msecs);

private:
    void lookUpOffset(qint64 msecs);

    qint64 m_from = 0; // the offset holds for instants in [m_from, m_until)
    qint64 m_until = 0;
    qint64 m_offset = 0; // local minus UTC, milliseconds
    qint64 m_day = 0; // local day of m_datePart, days since the epoch
    QByteArray m_datePart; // "yyyy-MM-ddT"
};
