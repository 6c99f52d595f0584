// The listener's connection hub on its own: which connections it keeps when it is full, how
// it counts a client address's connections, and how many it takes below the descriptor limit.
// A small server answers every header section with "ok" through the hub, like the listener's
// workers do.
#include "clientshares.h"
#include "connectioncrowd.h"
#include "connectionhub.h"

#include <QDeadlineTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

const QByteArray kRequest = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
const QByteArray kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
// How long an answer, or the hub's closing of a connection, is awaited: the wait ends with it.
constexpr int kAnswerWaitMs = 10000;
// Asks the server to close the connection without an answer.
const QByteArray kCloseRequest = "GET /close HTTP/1.1\r\nHost: a\r\n\r\n";

// A hub on a loopback port whose workers answer each complete header section.
class HubServer
{
public:
    // readTimeoutMs: also the wait for a next request; clock: the hub's.
    explicit HubServer(size_t maxConnections, int maxPerAddress = 32, int readTimeoutMs = 60000,
        ConnectionHub::Clock clock = ConnectionHub::steadyMs)
    {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        ConnectionLimits limits;
        limits.maxConnections = maxConnections;
        limits.keepAliveTimeoutMs = readTimeoutMs;
        limits.readTimeoutMs = readTimeoutMs;
        limits.headerDeadlineMs = 60000;
        limits.maxConnectionsPerAddress = maxPerAddress;
        m_hub = std::make_unique<ConnectionHub>(
            limits, nullptr, 2, [this](ClientConnection *connection) { serve(connection); },
            std::move(clock));
        m_started = m_hub->start(m_listenFd);
    }
    ~HubServer()
    {
        m_hub->stop();
        ::close(m_listenFd);
    }
    bool started() const { return m_started; }
    quint16 port() const { return m_port; }

    // Runs on the worker right after it has handed back a connection closed at its client's
    // request (kCloseRequest).
    std::function<void()> afterClose;

private:
    void serve(ClientConnection *connection)
    {
        char piece[4096];
        for (;;) {
            const ssize_t n = ::recv(connection->fd, piece, sizeof(piece), MSG_DONTWAIT);
            if (n > 0) {
                connection->pending.append(piece, size_t(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                m_hub->release(connection);
                return;
            }
            if (errno != EINTR)
                break;
        }
        if (connection->pending == kCloseRequest.toStdString()) {
            m_hub->release(connection);
            if (afterClose)
                afterClose();
            return;
        }
        for (size_t end; (end = connection->pending.find("\r\n\r\n")) != std::string::npos;) {
            connection->pending.erase(0, end + 4);
            ::send(connection->fd, kAnswer.constData(), size_t(kAnswer.size()), MSG_NOSIGNAL);
        }
        m_hub->park(connection);
    }

    int m_listenFd = -1;
    quint16 m_port = 0;
    bool m_started = false;
    std::unique_ptr<ConnectionHub> m_hub;
};

// One client connection from 127.a.b.c (source given as a.b.c in the low 24 bits).
class Client
{
public:
    Client(quint16 port, quint32 source)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | (source & 0xffffff));
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof(from)) == 0
            && ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0;
    }
    ~Client() { ::close(m_fd); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_connected; }
    int descriptor() const { return m_fd; }
    bool send(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Sends a request and waits up to 10 s for its answer; false when the server closed.
    bool ask() { return send(kRequest) && answered(); }
    // Waits up to 10 s for an answer; false when the server closed.
    bool answered()
    {
        QByteArray answer;
        const QDeadlineTimer deadline(kAnswerWaitMs);
        while (answer.size() < kAnswer.size()) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, int(deadline.remainingTime())) != 1)
                return false;
            char piece[256];
            const ssize_t n = ::recv(m_fd, piece, sizeof(piece), 0);
            if (n <= 0)
                return false;
            answer.append(piece, int(n));
        }
        return answer == kAnswer;
    }
    // Whether the server has closed the connection (looked at without waiting).
    bool closedByServer() const
    {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 0) != 1)
            return false;
        char byte;
        return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

constexpr quint32 address(quint32 b, quint32 c, quint32 d)
{
    return (b << 16) | (c << 8) | d;
}

sockaddr_storage ipv4(const char *text)
{
    sockaddr_storage storage {};
    auto &in = reinterpret_cast<sockaddr_in &>(storage);
    in.sin_family = AF_INET;
    ::inet_pton(AF_INET, text, &in.sin_addr);
    return storage;
}

sockaddr_storage ipv6(const char *text)
{
    sockaddr_storage storage {};
    auto &in = reinterpret_cast<sockaddr_in6 &>(storage);
    in.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, text, &in.sin6_addr);
    return storage;
}

} // namespace

class TestConnectionHub : public QObject
{
    Q_OBJECT

private slots:
    void capLeavesRoomForFilesAndWorkers_data();
    void capLeavesRoomForFilesAndWorkers();
    void clientGroups();
    void atTheCapANewConnectionClosesExactlyOne();
    void theGroupHoldingTheMostGivesWay_data();
    void theGroupHoldingTheMostGivesWay();
    void theLongestWaitingOfTheGroupGivesWay();
    void aConnectionJustClosedNoLongerCountsForItsAddress();
    void aSlowClientIsServedWhileACrowdChurns();
    void aRequestThatCameWhileTheHubWasLateIsServed();
};

void TestConnectionHub::capLeavesRoomForFilesAndWorkers_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("workers");

    QTest::newRow("default limit, a fresh program") << 1024 << 20 << 100;
    QTest::newRow("default limit, many files open") << 1024 << 600 << 100;
    QTest::newRow("raised limit") << 65536 << 40 << 100;
    QTest::newRow("small limit, few workers") << 256 << 30 << 4;
}

// Connections, the files already open, a file for every worker and a margin together stay
// within the limit.
void TestConnectionHub::capLeavesRoomForFilesAndWorkers()
{
    QFETCH(int, limit);
    QFETCH(int, open);
    QFETCH(int, workers);
    const size_t cap = ConnectionHub::connectionCap(size_t(limit), size_t(open), size_t(workers));
    QVERIFY(cap >= 1);
    QVERIFY2(cap + size_t(open) + size_t(workers) + 32 <= size_t(limit),
        QByteArray::number(qulonglong(cap)).constData());
    // Not needlessly small either: all but the reserved room.
    QVERIFY(cap + size_t(open) + size_t(workers) + 128 >= size_t(limit));
}

void TestConnectionHub::clientGroups()
{
    QCOMPARE(ClientShares::groupOf(ipv4("192.0.2.10")), ClientShares::groupOf(ipv4("192.0.2.250")));
    QVERIFY(ClientShares::groupOf(ipv4("192.0.2.10")) != ClientShares::groupOf(ipv4("192.0.3.10")));
    QCOMPARE(ClientShares::groupOf(ipv6("::ffff:192.0.2.7")), ClientShares::groupOf(ipv4("192.0.2.10")));
    QCOMPARE(ClientShares::groupOf(ipv6("2001:db8:1:2::1")),
        ClientShares::groupOf(ipv6("2001:db8:1:2:ffff:1:2:3")));
    QVERIFY(ClientShares::groupOf(ipv6("2001:db8:1:2::1")) != ClientShares::groupOf(ipv6("2001:db8:1:3::1")));
}

// A full hub makes room for a new client by closing one waiting connection, not more.
void TestConnectionHub::atTheCapANewConnectionClosesExactlyOne()
{
    constexpr int cap = 16;
    HubServer server(cap);
    QVERIFY(server.started());
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < cap; ++i) {
        held.push_back(std::make_unique<Client>(server.port(), address(0, 0, quint32(2 + i % 4))));
        QVERIFY(held.back()->connected());
        QVERIFY(held.back()->ask()); // accepted, answered and waiting for its next request
    }
    const auto closed = [&held] {
        int count = 0;
        for (const auto &client : held)
            count += client->closedByServer() ? 1 : 0;
        return count;
    };
    QCOMPARE(closed(), 0);

    std::vector<std::unique_ptr<Client>> newcomers; // kept open: each needs a place of its own
    for (int newcomer = 1; newcomer <= 3; ++newcomer) {
        newcomers.push_back(std::make_unique<Client>(server.port(), address(0, quint32(newcomer), 1)));
        QVERIFY(newcomers.back()->ask());
        QTRY_COMPARE_WITH_TIMEOUT(closed(), newcomer, kAnswerWaitMs);
    }
    // Nothing further goes: the rest still answer.
    int answered = 0;
    for (const auto &client : held)
        answered += !client->closedByServer() && client->ask() ? 1 : 0;
    QCOMPARE(answered, cap - 3);
}

void TestConnectionHub::theGroupHoldingTheMostGivesWay_data()
{
    QTest::addColumn<int>("crowdAddresses"); // the crowd's addresses within its /24

    QTest::newRow("a crowd from one address") << 1;
    QTest::newRow("a crowd from one network of many addresses") << 11;
}

// At the cap the connection closed is the crowd's, although the lone client's connection
// has waited longest.
void TestConnectionHub::theGroupHoldingTheMostGivesWay()
{
    QFETCH(int, crowdAddresses);
    constexpr int cap = 12;
    HubServer server(cap);
    QVERIFY(server.started());
    Client lone(server.port(), address(0, 1, 1));
    QVERIFY(lone.ask());
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < cap - 1; ++i) {
        crowd.push_back(
            std::make_unique<Client>(server.port(), address(0, 0, quint32(2 + i % crowdAddresses))));
        QVERIFY(crowd.back()->ask());
    }

    Client newcomer(server.port(), address(0, 2, 1));
    QVERIFY(newcomer.ask());
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(crowd.begin(), crowd.end(), [](const auto &c) { return c->closedByServer(); }),
        kAnswerWaitMs);
    QVERIFY(!lone.closedByServer());
    QVERIFY(lone.ask());
}

// At the cap the connection that gives way is the one of the largest group that has waited
// longest: not the one that began to wait last, nor the first one opened.
void TestConnectionHub::theLongestWaitingOfTheGroupGivesWay()
{
    constexpr int cap = 8;
    HubServer server(cap);
    QVERIFY(server.started());
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < cap; ++i) {
        crowd.push_back(std::make_unique<Client>(server.port(), address(0, 0, quint32(2 + i % 3))));
        QVERIFY(crowd.back()->connected());
    }
    // The first one opened is answered and begins to wait again, after all the others.
    QVERIFY(crowd.front()->ask());

    Client newcomer(server.port(), address(0, 2, 1));
    QVERIFY(newcomer.ask());
    QTRY_VERIFY_WITH_TIMEOUT(crowd[1]->closedByServer(), kAnswerWaitMs);
    for (int i = 0; i < cap; ++i)
        QVERIFY2(i == 1 || !crowd[size_t(i)]->closedByServer(), qPrintable(QString::number(i)));
}

// A client that holds as many connections as its address may and opens a new one the moment
// the server has closed one of them is served on the new one: a connection a worker has
// closed no longer counts, even before the hub has noticed.
void TestConnectionHub::aConnectionJustClosedNoLongerCountsForItsAddress()
{
    constexpr int perAddress = 4;
    const quint32 source = address(0, 3, 1);
    HubServer server(64, perAddress);
    QVERIFY(server.started());
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < perAddress; ++i) {
        held.push_back(std::make_unique<Client>(server.port(), source));
        QVERIFY(held.back()->ask());
    }

    // The new connection is opened by the worker that closed the old one, at once.
    std::mutex mutex;
    std::condition_variable opened;
    std::unique_ptr<Client> reopened;
    server.afterClose = [&] {
        auto client = std::make_unique<Client>(server.port(), source);
        std::lock_guard<std::mutex> lock(mutex);
        reopened = std::move(client);
        opened.notify_one();
    };
    for (int round = 0; round < 200; ++round) {
        QVERIFY(held.back()->send(kCloseRequest));
        {
            std::unique_lock<std::mutex> lock(mutex);
            QVERIFY(opened.wait_for(lock, std::chrono::seconds(10), [&] { return reopened != nullptr; }));
            held.back() = std::move(reopened);
        }
        QVERIFY2(held.back()->ask(), qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

// A client that connects and takes its time before its request (a person, a slow link) is
// still served while a crowd keeps opening connections that fill the hub many times over.
void TestConnectionHub::aSlowClientIsServedWhileACrowdChurns()
{
    constexpr int cap = 64;
    HubServer server(cap);
    QVERIFY(server.started());
    std::vector<std::unique_ptr<Client>> slow;
    for (quint32 i = 1; i <= 4; ++i) {
        slow.push_back(std::make_unique<Client>(server.port(), address(0, i, 1)));
        QVERIFY(slow.back()->connected());
    }

    // The crowd, from many addresses of one network, opens connections until the server has
    // closed three hubs' worth of them.
    ConnectionCrowd crowd;
    const QDeadlineTimer deadline(60000);
    for (int host = 0; crowd.closedByServer() < 3 * cap; ++host) {
        QVERIFY(!deadline.hasExpired());
        crowd.open(server.port(), 8, QByteArray(), int(2 + host % 200));
    }

    for (const auto &client : slow)
        QVERIFY(client->ask());
}

// A request that reaches a waiting connection after the hub's last look but before it closes
// the connection at its read deadline (the hub's thread was late: a busy machine) is answered,
// not dropped with the connection. The hub's clock sends it at the hub's first look at the time
// after the deadline, the moment between its wait and its closing of what expired.
void TestConnectionHub::aRequestThatCameWhileTheHubWasLateIsServed()
{
    constexpr int readTimeoutMs = 1000;
    std::atomic<int64_t> sendAt { INT64_MAX };
    std::atomic<int> sendFd { -1 };
    std::atomic<bool> sent { false };
    const auto clock = [&] {
        const int64_t now = ConnectionHub::steadyMs();
        if (now >= sendAt && sendFd >= 0 && !sent.exchange(true))
            ::send(sendFd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL);
        return now;
    };
    HubServer server(16, 32, readTimeoutMs, clock);
    QVERIFY(server.started());
    // Every wait of the connection begins after this, so none of its deadlines comes earlier.
    sendAt = ConnectionHub::steadyMs() + readTimeoutMs;
    Client client(server.port(), address(0, 0, 2));
    QVERIFY(client.connected());
    sendFd = client.descriptor();
    QVERIFY(client.ask()); // answered; then the connection waits for a next request
    QVERIFY(client.answered());
    QVERIFY(sent);
}

QTEST_GUILESS_MAIN(TestConnectionHub)
#include "tst_connectionhub.moc"
