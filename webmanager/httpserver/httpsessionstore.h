#pragma once

#include "httprequest.h"
#include "httpresponse.h"
#include "httpsession.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QTimer>

// Keeps the sessions, found through the session cookie. Settings (group "sessions"):
// expirationTime (ms without a request), cookieName, cookiePath, cookieComment, cookieDomain.
// The session cookie is always HttpOnly and SameSite=Strict, and Secure on TLS connections.
// At most maxSessions sessions are kept: when a new one would pass that, the sessions unused
// the longest make room, those without a login (see setLoginKey) before any with one.
// Used from the listener's worker threads.
class HttpSessionStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultMaxSessions = 1000;

    explicit HttpSessionStore(
        const QSettings *settings, QObject *parent = nullptr, int maxSessions = DefaultMaxSessions);
    ~HttpSessionStore() override;

    // The session named by the request's cookie (or by a cookie this response already set).
    // A missing or expired one is created when allowCreate is set, which sets the cookie;
    // otherwise the result is null. Using a session counts as activity.
    HttpSession getSession(HttpRequest &request, HttpResponse &response, bool allowCreate = true);
    HttpSession getSession(const QByteArray &id);

    // Drops the request's session, if any, and starts a new one under a fresh identifier.
    HttpSession renewSession(HttpRequest &request, HttpResponse &response);

    void removeSession(const HttpSession &session);

    // A session holding a value under key carries a login: it is the last to make room.
    void setLoginKey(const QByteArray &key);

    QByteArray cookieName() const { return m_cookieName; }
    int sessionCount() const;

public slots:
    // Drops every expired session (also done by a timer once a minute).
    void removeExpiredSessions();

private:
    QByteArray sessionIdOf(const HttpRequest &request, const HttpResponse &response) const;
    HttpSession createSession(HttpRequest &request, HttpResponse &response);
    void setCookie(const HttpRequest &request, HttpResponse &response, const QByteArray &id) const;
    HttpSession findLocked(const QByteArray &id, qint64 now);
    void makeRoomLocked(qint64 now);
    static qint64 now();

    QByteArray m_cookieName;
    QByteArray m_cookiePath;
    QByteArray m_cookieComment;
    QByteArray m_cookieDomain;
    QByteArray m_loginKey;
    qint64 m_expirationTime = 3600000;
    int m_maxSessions = DefaultMaxSessions;
    mutable QMutex m_mutex;
    QMap<QByteArray, HttpSession> m_sessions;
    QTimer m_cleanupTimer;
};
