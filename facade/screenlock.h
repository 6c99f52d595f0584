#pragma once

#include "loginthrottle.h"
#include "session.h"

#include <QPair>
#include <QString>
#include <QVector>

// The lock page's rules: how long a wait earned by failed PINs still runs, what a PIN unlocks and
// how many failures it leaves, and what a request to lock the screen does. Failed PINs of every
// kind count together in unlockFailures.rec of the data folder and its copy in the runtime folder,
// so a restart keeps the wait.
class ScreenLock
{
public:
    // session checks the PINs and must outlive the lock; runtimeDir as PlatformPaths::runtimeDir,
    // clock and startWait as for LoginThrottle. countedBefore is the count of failed PINs an older
    // version kept only in the statistics: it holds when there is no readable record.
    ScreenLock(const Session &session, const QString &dataDir, const QString &runtimeDir,
        const LoginClock *clock = nullptr, LoginThrottle::StartWait startWait = LoginThrottle::StartWait::Own,
        int countedBefore = 0);
    // See LoginThrottle.
    void finishStart(const QDeadlineTimer &deadline) { m_throttle.finishStart(deadline); }
    bool stopWriting() { return m_throttle.stopWriting(); }
    void removeRecords() { m_throttle.removeRecords(); }

    // The whole seconds, rounded up, before the next PIN is checked; 0 when one may be tried.
    int waitSeconds() const;
    // The failed PINs counted so far, kept over restarts where a broken statistics folder cannot
    // lose them; -1 when there is no count of a run before.
    int failures() const;

    struct Attempt
    {
        Session::Unlock unlock;
        // The failures counted after this attempt: 0 once a PIN was accepted.
        int attempts = 0;
        // The settings an accepted PIN writes, in this order: the role that opened a locked-down
        // device (when it names one) and the role group now working. None after a failure.
        QVector<QPair<SettingsKeys, QString>> settings;
        // The lock page's warning for the new count; currentMessage is kept from the fourth on.
        QString supportMessage;
    };
    // Checks pin for userName after attempts failures and counts the outcome towards the wait.
    Attempt unlock(
        const QString &pin, const QString &userName, int attempts, const QString &currentMessage = QString());

    enum class LockRequest {
        Lock, // the lock page comes up
        Ignore, // locking is not allowed yet
        ReportInactive, // already locked or configuring: the server hears the device is idle
        DoubleLock, // a new version is on its way: the screen stays dark until it is installed
    };
    static LockRequest onLockRequest(
        bool lockAllowed, bool locked, bool configScreensVisible, bool newVersionDownloading);

private:
    const Session &m_session;
    LoginThrottle m_throttle;
};
