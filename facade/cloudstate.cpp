/*
 * Reduces every connection report to the state the status bar shows and the announcements that go
 * with it. The one process-wide machine keeps the last connectivity verdict and the last shown
 * state between calls. A sync's end falls back to online or offline from the last verdict, and an
 * online report during a sync keeps the sync's icon.
 */
#include "cloudstate.h"

namespace {

bool isSync(CloudState state)
{
    return state == SYNC_DOWNLOAD || state == SYNC_UPLOAD;
}

} // namespace

CloudStateMachine &CloudStateMachine::processWide()
{
    // A function-local static, created on the first call and kept for the whole process.
    static CloudStateMachine machine;
    return machine;
}

QString CloudStateMachine::icon(CloudState state)
{
    switch (state) {
    case ONLINE:
        return QStringLiteral("qrc:/Resources/icons/cloud_active.png");
    case SYNC_DOWNLOAD:
        return QStringLiteral("qrc:/Resources/icons/cloud_download.png");
    case SYNC_UPLOAD:
        return QStringLiteral("qrc:/Resources/icons/cloud_upload.png");
    case OFFLINE:
    case SYNC_FINISHED:
        // OFFLINE and SYNC_FINISHED share the inactive icon below.
        break;
    }
    return QStringLiteral("qrc:/Resources/icons/cloud_deactive.png");
}

CloudStateMachine::Step CloudStateMachine::handle(
    CloudState state, bool forceOnline, const QString &lastInternetDown)
{
    // Only a verdict updates m_connected; sync phase reports leave it as it was.
    if (forceOnline)
        m_connected = state != OFFLINE;

    Step step;
    CloudState result = state;
    if (state == SYNC_FINISHED) {
        // Outside a sync SYNC_FINISHED stays the result, and the switch below then sets no flag.
        if (isSync(m_previous))
            result = m_connected ? ONLINE : OFFLINE;
    } else if (state == ONLINE) {
        step.announceConnected = true;
        // A sync that is still running keeps its icon.
        if (isSync(m_previous))
            result = m_previous;
    }

    switch (result) {
    case OFFLINE:
        // Announced only on entering OFFLINE, and only when no earlier loss is still recorded (the
        // last text is the connected text or empty).
        step.announceLost = m_previous != OFFLINE
            && (lastInternetDown == INTERNET_CONNECTED_TEXT || lastInternetDown.isEmpty());
        step.iconChanges = true;
        break;
    case ONLINE:
        step.resumeOrders = true;
        step.iconChanges = true;
        break;
    case SYNC_DOWNLOAD:
    case SYNC_UPLOAD:
        step.iconChanges = true;
        break;
    case SYNC_FINISHED:
        break;
    }
    step.shown = result;
    m_previous = result;
    return step;
}
