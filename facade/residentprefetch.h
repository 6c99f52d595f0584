#pragma once

#include "vocabulary.h"

#include <QStringList>
#include <QTimer>

#include <functional>

// The background prefetch of the cached residents' order pages after a fresh first page of the
// resident list: each resident's details asked for at TotalSync (which queues the order pages
// and form backgrounds the cache lacks), a slice of residents at a time, so the GUI thread gets
// back to the pages and to the user's own requests every few milliseconds however long the list
// is. A new run replaces one still going.
class ResidentPrefetch
{
public:
    // Asks for a resident's details at a priority (the facade's getPatientDetails_api).
    using OpenDetails = std::function<bool(const QString &, Priority)>;

    explicit ResidentPrefetch(OpenDetails openDetails);

    // The GUI thread's time one slice may take before it turns back to the event loop.
    static constexpr int kSliceMs = 10;

    // Asks for the details of codes in order; the first slice runs at once.
    void start(const QStringList &codes);
    bool running() const { return m_next < m_codes.size(); }

private:
    void runSlice();

    OpenDetails m_openDetails;
    QStringList m_codes;
    int m_next = 0;
    QTimer m_nextSlice;
};
