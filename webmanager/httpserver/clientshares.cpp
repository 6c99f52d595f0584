/*
 * Keeps each group's count of held connections and its waiting queue, plus a set ranked by count
 * so toGiveWay starts at the group holding most. opened and closed move the group's ranking entry
 * with its count; startWaiting keeps a list iterator in the connection so stopWaiting removes it
 * directly. A group's entry goes when its count reaches zero.
 */
#include "clientshares.h"

#include "connectionhub.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>

std::string ClientShares::groupOf(const sockaddr_storage &address)
{
    char text[64] = {};
    if (address.ss_family == AF_INET) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(
            &reinterpret_cast<const sockaddr_in &>(address).sin_addr.s_addr);
        std::snprintf(text, sizeof(text), "%u.%u.%u", bytes[0], bytes[1], bytes[2]);
        return text;
    }
    if (address.ss_family == AF_INET6) {
        const in6_addr &ip = reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr;
        const unsigned char *bytes = ip.s6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&ip)) {
            std::snprintf(text, sizeof(text), "%u.%u.%u", bytes[12], bytes[13], bytes[14]);
            return text;
        }
        // Each pair of bytes is one group of the /64 prefix, printed without leading zeros.
        std::snprintf(text, sizeof(text), "%x:%x:%x:%x::/64", (bytes[0] << 8) | bytes[1],
            (bytes[2] << 8) | bytes[3], (bytes[4] << 8) | bytes[5], (bytes[6] << 8) | bytes[7]);
        return text;
    }
    return std::string();
}

void ClientShares::rank(const std::string &group, size_t before, size_t after)
{
    // A zero count is never ranked, so it is neither erased nor inserted.
    if (before)
        m_ranking.erase({ before, group });
    if (after)
        m_ranking.insert({ after, group });
}

void ClientShares::opened(ClientConnection *connection, const std::string &group)
{
    connection->group = group;
    Group &entry = m_groups[group];
    rank(group, entry.held, entry.held + 1);
    ++entry.held;
}

void ClientShares::closed(ClientConnection *connection)
{
    const auto it = m_groups.find(connection->group);
    if (it == m_groups.end())
        return;
    rank(it->first, it->second.held, it->second.held - 1);
    if (--it->second.held == 0)
        m_groups.erase(it);
}

void ClientShares::startWaiting(ClientConnection *connection)
{
    std::list<ClientConnection *> &waiting = m_groups[connection->group].waiting;
    connection->waitingAt = waiting.insert(waiting.end(), connection);
}

void ClientShares::stopWaiting(ClientConnection *connection)
{
    m_groups[connection->group].waiting.erase(connection->waitingAt);
}

ClientConnection *ClientShares::toGiveWay() const
{
    for (const auto &ranked : m_ranking) {
        // Every ranked group has an entry, since ranking entries leave only as their group's count
        // reaches zero.
        const Group &group = m_groups.at(ranked.second);
        if (!group.waiting.empty())
            return group.waiting.front();
    }
    return nullptr;
}
