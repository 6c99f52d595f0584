#pragma once

#include <QHash>
#include <QList>
#include <QQueue>

#include <functional>
#include <map>

// A priority queue in serving order: a higher priority is served first, and items of one
// priority keep their arrival order.
//
// Every waiting item is also kept in a hash, so the duplicate test and the insertion cost the
// same whatever the queue holds: a sync plan can queue thousands of background calls without the
// GUI thread walking the whole queue for each one. T needs operator== and qHash.
template<typename T> class RMQueue
{
public:
    struct Item
    {
        int priority;
        T value;
    };

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // True when an equal value with the same priority is waiting.
    bool contains(int priority, const T &value) const { return m_waiting.contains(Key { priority, value }); }

    // Places value behind every waiting item of a priority at least as high, and before the first
    // of a lower one.
    void insert(int priority, const T &value)
    {
        m_buckets[priority].enqueue(value);
        m_waiting[Key { priority, value }] += 1;
        ++m_size;
    }

    // Removes and returns the front value; the caller makes sure the queue is not empty.
    T dequeue()
    {
        auto front = m_buckets.begin();
        const T value = front->second.dequeue();
        const Key key { front->first, value };
        if (--m_waiting[key] <= 0)
            m_waiting.remove(key);
        if (front->second.isEmpty())
            m_buckets.erase(front);
        --m_size;
        return value;
    }

    // The waiting items in serving order.
    QList<Item> items() const
    {
        QList<Item> out;
        for (const auto &bucket : m_buckets)
            for (const T &value : bucket.second)
                out.append(Item { bucket.first, value });
        return out;
    }

    void clear()
    {
        m_buckets.clear();
        m_waiting.clear();
        m_size = 0;
    }

private:
    struct Key
    {
        int priority;
        T value;
        bool operator==(const Key &o) const { return priority == o.priority && value == o.value; }
    };
    friend uint qHash(const Key &key, uint seed = 0) { return qHash(key.value, seed) ^ uint(key.priority); }

    std::map<int, QQueue<T>, std::greater<int>> m_buckets;
    QHash<Key, int> m_waiting;
    int m_size = 0;
};
