#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The keys of a store whose values (or removals) were handed to its file writer and may not be
// in the file yet, each with the hand-over that carries it (see LatestFileWriter::queue): a
// reading of the file does not replace them. Not thread-safe: its store's mutex guards it.
class UnwrittenKeys
{
public:
    void add(const QString &key, quint64 handOver) { m_keys.insert(key, handOver); }
    // Forgets the keys whose hand-over is in the file (written: the latest one that is).
    void forgetWritten(quint64 written);
    bool contains(const QString &key) const { return m_keys.contains(key); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    QStringList keys() const { return m_keys.keys(); }

private:
    QHash<QString, quint64> m_keys;
};
