#pragma once

// Which waiting connection gives way when the listener is full: counts the connections each
// client group holds (an IPv4 address's /24 network, an IPv6 address's /64 network, so that
// one client with many addresses counts once) and keeps each group's waiting connections in
// the order they began to wait. The connection that gives way is the longest waiting one of
// the group that holds the most connections: a crowd that keeps opening connections closes
// its own, never a lone client's waiting for its next request.

#include <sys/socket.h>

#include <cstddef>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

struct ClientConnection;

class ClientShares
{
public:
    // The group of a client address: "a.b.c" for IPv4 (an IPv4 address in IPv6 form too),
    // the first four groups of an IPv6 address; empty for other families.
    static std::string groupOf(const sockaddr_storage &address);

    // A connection of the group was opened; its group is noted in the connection.
    void opened(ClientConnection *connection, const std::string &group);
    // The connection (not waiting) was closed.
    void closed(ClientConnection *connection);

    void startWaiting(ClientConnection *connection);
    void stopWaiting(ClientConnection *connection);

    // The waiting connection to close first; nullptr when none waits.
    ClientConnection *toGiveWay() const;

private:
    struct Group
    {
        size_t held = 0;
        std::list<ClientConnection *> waiting; // longest waiting first
    };
    void rank(const std::string &group, size_t before, size_t after);

    std::unordered_map<std::string, Group> m_groups;
    // (connections held, group), most first: the group to give way is found without looking
    // at every group, past at most the groups whose connections are all being served.
    std::set<std::pair<size_t, std::string>, std::greater<std::pair<size_t, std::string>>> m_ranking;
};
