/*
 * Maps session identifiers to HttpSession values in one map guarded by a single mutex, shared by
 * request threads and a cleanup timer. getSession and renewSession read the identifier from the
 * cookies and look it up under the lock, dropping it there if it has expired. When a session is
 * found or created, the cookie is set again on the response. Creation draws a random identifier
 * and, when the map is full, first evicts through makeRoomLocked. Times come from a monotonic
 * clock, so changes to the wall clock neither expire nor revive sessions.
 */
#include "httpsessionstore.h"

#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

HttpSessionStore::HttpSessionStore(const QSettings *settings, QObject *parent, int maxSessions)
    : QObject(parent)
    , m_maxSessions(std::max(1, maxSessions))
{
    m_expirationTime = settings->value(QStringLiteral("expirationTime"), 3600000).toLongLong();
    m_cookieName
        = settings->value(QStringLiteral("cookieName"), QStringLiteral("sessionid")).toString().toUtf8();
    m_cookiePath = settings->value(QStringLiteral("cookiePath"), QStringLiteral("/")).toString().toUtf8();
    m_cookieComment = settings->value(QStringLiteral("cookieComment")).toString().toUtf8();
    m_cookieDomain = settings->value(QStringLiteral("cookieDomain")).toString().toUtf8();
    // An explicitly empty cookieName setting also falls back to the default, since the value()
    // default applies only when the key is absent.
    if (m_cookieName.isEmpty())
        m_cookieName = "sessionid";
    connect(&m_cleanupTimer, &QTimer::timeout, this, &HttpSessionStore::removeExpiredSessions);
    // Every 60 seconds expired sessions are swept, on top of the removal done by lookups and by
    // makeRoomLocked.
    m_cleanupTimer.start(60000);
}

HttpSessionStore::~HttpSessionStore() = default;

qint64 HttpSessionStore::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QByteArray HttpSessionStore::sessionIdOf(const HttpRequest &request, const HttpResponse &response) const
{
    // A cookie this response already set wins over the request's, so a second lookup within one
    // request, after a creation or renewal, finds the new session rather than the old one.
    const QMap<QByteArray, HttpCookie> cookies = response.getCookies();
    const auto set = cookies.constFind(m_cookieName);
    if (set != cookies.constEnd())
        return set->getValue();
    return request.getCookie(m_cookieName);
}

HttpSession HttpSessionStore::findLocked(const QByteArray &id, qint64 time)
{
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return HttpSession();
    // Expired entries are erased on the spot: with the default 3600000 ms, a session last used at
    // 1000 is still valid at 3601000 and gone at 3601001.
    if (time - it->getLastAccess() > m_expirationTime) {
        m_sessions.erase(it);
        return HttpSession();
    }
    return *it;
}

HttpSession HttpSessionStore::getSession(HttpRequest &request, HttpResponse &response, bool allowCreate)
{
    const QByteArray id = sessionIdOf(request, response);
    if (!id.isEmpty()) {
        const qint64 time = now();
        QMutexLocker locker(&m_mutex);
        HttpSession session = findLocked(id, time);
        if (!session.isNull()) {
            session.setLastAccess(time);
            locker.unlock();
            setCookie(request, response, id); // renews the cookie's lifetime in the browser
            return session;
        }
    }
    if (!allowCreate)
        return HttpSession();
    return createSession(request, response);
}

HttpSession HttpSessionStore::getSession(const QByteArray &id)
{
    const qint64 time = now();
    QMutexLocker locker(&m_mutex);
    HttpSession session = findLocked(id, time);
    if (!session.isNull())
        session.setLastAccess(time);
    return session;
}

HttpSession HttpSessionStore::renewSession(HttpRequest &request, HttpResponse &response)
{
    const QByteArray requestId = request.getCookie(m_cookieName);
    const QByteArray responseId = sessionIdOf(request, response);
    {
        QMutexLocker locker(&m_mutex);
        // Both identifiers are dropped, as they differ when this response already set a new
        // cookie; removing a missing key does nothing.
        m_sessions.remove(requestId);
        m_sessions.remove(responseId);
    }
    return createSession(request, response);
}

HttpSession HttpSessionStore::createSession(HttpRequest &request, HttpResponse &response)
{
    // 128 bits from the system's random source: an identifier nobody can guess.
    QByteArray raw(16, Qt::Uninitialized);
    // Four 32-bit words fill the 16 bytes, and toHex turns them into a 32-character identifier.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QByteArray id = raw.toHex();
    HttpSession session(id);
    session.setLastAccess(now());
    {
        QMutexLocker locker(&m_mutex);
        // Runs only at the limit, and frees enough that after the insert the map holds at most
        // m_maxSessions entries.
        if (m_sessions.size() >= m_maxSessions)
            makeRoomLocked(session.getLastAccess());
        m_sessions.insert(id, session);
    }
    setCookie(request, response, id);
    return session;
}

void HttpSessionStore::makeRoomLocked(qint64 time)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // Expired sessions go first; if that alone frees a slot, no session in use is evicted.
        if (time - it->getLastAccess() > m_expirationTime)
            it = m_sessions.erase(it);
        else
            ++it;
    }
    if (m_sessions.size() < m_maxSessions)
        return;

    std::vector<std::pair<qint64, QByteArray>> anonymous;
    std::vector<std::pair<qint64, QByteArray>> loggedIn;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        auto &group = !m_loginKey.isEmpty() && it->contains(m_loginKey) ? loggedIn : anonymous;
        group.emplace_back(it->getLastAccess(), it.key());
    }
    const auto removeOldest = [this](std::vector<std::pair<qint64, QByteArray>> &group, size_t count) {
        count = std::min(count, group.size());
        // Pairs sort by last access first, so the first count entries are the least recently used.
        std::partial_sort(group.begin(), group.begin() + std::ptrdiff_t(count), group.end());
        for (size_t i = 0; i < count; ++i)
            m_sessions.remove(group[i].second);
        return count;
    };
    // Brings the map one below the limit so the new session fits: 1000 entries at a limit of 1000
    // give 1.
    const size_t needed = size_t(m_sessions.size() - m_maxSessions) + 1;
    // Sessions without a login go an eighth of the store at a time, so a stream of new
    // sessions does not scan the store for each one; one with a login only when nothing else is left.
    const size_t removed = removeOldest(anonymous, std::max(needed, size_t(m_maxSessions / 8)));
    if (removed < needed)
        removeOldest(loggedIn, needed - removed);
}

void HttpSessionStore::setLoginKey(const QByteArray &key)
{
    // Locked because makeRoomLocked reads m_loginKey while holding the same mutex.
    QMutexLocker locker(&m_mutex);
    m_loginKey = key;
}

void HttpSessionStore::setCookie(
    const HttpRequest &request, HttpResponse &response, const QByteArray &id) const
{
    // The third argument is the expiration in whole seconds, 3600 for the default 3600000 ms.
    response.setCookie(HttpCookie(m_cookieName, id, int(m_expirationTime / 1000), m_cookiePath,
        m_cookieComment, m_cookieDomain, request.isSecure(), true, "Strict"));
}

void HttpSessionStore::removeSession(const HttpSession &session)
{
    QMutexLocker locker(&m_mutex);
    m_sessions.remove(session.getId());
}

int HttpSessionStore::sessionCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_sessions.size();
}

void HttpSessionStore::removeExpiredSessions()
{
    const qint64 time = now();
    QMutexLocker locker(&m_mutex);
    // erase returns the following entry, so the walk advances without touching the removed one.
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (time - it->getLastAccess() > m_expirationTime)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}
