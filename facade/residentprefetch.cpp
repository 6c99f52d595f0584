/*
 * Walks a list of resident codes and asks for each one's details at TotalSync, in slices of about
 * kSliceMs. A zero-interval single-shot timer chains the slices through the event loop. m_codes
 * and m_next hold the progress: start resets them, and runSlice advances them and clears them at
 * the end.
 */
#include "residentprefetch.h"

#include <QElapsedTimer>
#include <QtDebug>

ResidentPrefetch::ResidentPrefetch(OpenDetails openDetails)
    : m_openDetails(std::move(openDetails))
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    QObject::connect(&m_nextSlice, &QTimer::timeout, &m_nextSlice, [this] { runSlice(); });
}

void ResidentPrefetch::start(const QStringList &codes)
{
    if (running())
        qInfo() << "prefetch of the cached residents restarted," << m_codes.size() - m_next
                << "residents were left";
    m_codes = codes;
    m_next = 0;
    runSlice();
}

void ResidentPrefetch::runSlice()
{
    QElapsedTimer slice;
    slice.start();
    while (running()) {
        m_openDetails(m_codes.at(m_next++), TotalSync);
        if (slice.elapsed() >= kSliceMs)
            break;
    }
    if (running()) {
        m_nextSlice.start();
        return;
    }
    qInfo() << "order pages of" << m_codes.size() << "cached residents asked for";
    m_codes.clear();
    m_next = 0;
}
