#pragma once

#include "vocabulary.h"

#include <QString>

// Turns every report on the connection (a server reply, a failed request, the back end's ping,
// the order queue starting or draining) into the one state the status bar shows, and says what
// the facade announces on the way. It remembers the last verdict on connectivity and the last
// state shown for the whole process: an in-process restart keeps both.
class CloudStateMachine
{
public:
    struct Step
    {
        // The state now shown; SYNC_FINISHED outside a sync changes nothing that is shown.
        CloudState shown = OFFLINE;
        bool iconChanges = false;
        // Announce "Internet is Connected" (before anything else).
        bool announceConnected = false;
        // Announce the moment the connection was lost.
        bool announceLost = false;
        // Send the archived orders again.
        bool resumeOrders = false;
    };

    // forceOnline: the report is a verdict on connectivity (not a sync phase).
    // lastInternetDown: the facade's text of the last loss, or "Internet is Connected".
    Step handle(CloudState state, bool forceOnline, const QString &lastInternetDown);

    CloudState previous() const { return m_previous; }

    // The one machine of the process.
    static CloudStateMachine &processWide();

    // The status-bar icon of a shown state.
    static QString icon(CloudState state);

private:
    bool m_connected = false;
    CloudState m_previous = OFFLINE;
};
