#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Captures every diagnostic while it lives (from any thread), for assertions on log lines.
// Messages are still passed on to the handler that was installed before. Threads may go on
// logging while a capture is destroyed. One capture at a time.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();

    QList<Entry> entries() const;
    QStringList messages() const;
    // Number of captured messages of that type whose text contains fragment.
    int count(QtMsgType type, const QString &fragment) const;
    bool contains(const QString &fragment) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QList<Entry> m_entries;
    QtMessageHandler m_previous = nullptr;
};
