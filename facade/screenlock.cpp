/*
 * Combines a LoginThrottle and a Session for the lock page. unlock checks a PIN through the
 * Session, records the outcome under the one name the throttle counts, and builds the settings and
 * the warning the page applies. The throttle record is unlockFailures.rec in the data folder, with
 * a runtime copy only when a runtime folder is given.
 */
#include "screenlock.h"

namespace {

// The one name under which the throttle counts the lock page's failed PINs.
const QString kLockPageName = QStringLiteral("lockPage");
const QString kFileName = QStringLiteral("unlockFailures.rec");

} // namespace

ScreenLock::ScreenLock(const Session &session, const QString &dataDir, const QString &runtimeDir,
    const LoginClock *clock, LoginThrottle::StartWait startWait, int countedBefore)
    : m_session(session)
    , m_throttle(dataDir + kFileName, runtimeDir.isEmpty() ? QString() : runtimeDir + kFileName, clock,
          LoginThrottle::kLockPage, startWait, { { kLockPageName, countedBefore } })
{
}

int ScreenLock::waitSeconds() const
{
    const qint64 remainingMs = m_throttle.remainingWaitMs(kLockPageName);
    // Rounds up to whole seconds: 0 ms gives 0, 1 ms gives 1, 1000 ms gives 1 and 1001 ms gives 2.
    return int((remainingMs + 999) / 1000);
}

int ScreenLock::failures() const
{
    return m_throttle.failures(kLockPageName);
}

ScreenLock::Attempt ScreenLock::unlock(
    const QString &pin, const QString &userName, int attempts, const QString &currentMessage)
{
    Attempt attempt;
    attempt.unlock = m_session.unlock(pin, userName, attempts);
    if (attempt.unlock.success) {
        m_throttle.recordSuccess(kLockPageName);
        attempt.attempts = 0;
        if (attempt.unlock.recordResetRole)
            attempt.settings.append({ RESET_PASSCODE_ROLE, attempt.unlock.roleCode });
        attempt.settings.append({ ROLE_GROUP_CODE, attempt.unlock.roleGroup });
    } else {
        m_throttle.recordFailure(kLockPageName);
        // The caller's count of failures plus this one.
        attempt.attempts = attempts + 1;
    }
    // The warning is worked out from the count after this attempt.
    attempt.supportMessage = m_session.supportMessage(attempt.attempts, currentMessage);
    return attempt;
}

ScreenLock::LockRequest ScreenLock::onLockRequest(
    bool lockAllowed, bool locked, bool configScreensVisible, bool newVersionDownloading)
{
    // The order of the tests matters. Lock needs locking allowed, no lock yet and no configuration
    // screens. Ignore covers a disallowed lock outside configuration. What is left (already locked
    // or configuring) reports inactivity, unless a download is running.
    if (lockAllowed && !locked && !configScreensVisible)
        return LockRequest::Lock;
    if (!lockAllowed && !configScreensVisible)
        return LockRequest::Ignore;
    if (!newVersionDownloading)
        return LockRequest::ReportInactive;
    return LockRequest::DoubleLock;
}
