#pragma once

// Waits for a text to appear in the log files ("*.log") of a folder, asleep until the kernel
// reports a change there (inotify): a waiting bench uses no CPU beside the program it measures.
// The folder may not exist yet; its parent must.

#include <QByteArray>
#include <QHash>
#include <QString>

class LogWatch
{
public:
    LogWatch(const QString &folder, const QByteArray &text);
    ~LogWatch();
    LogWatch(const LogWatch &) = delete;
    LogWatch &operator=(const LogWatch &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // True once the text is in a log file; otherwise waits at most timeoutMs for a change in
    // the folder and returns whether the text is there then.
    bool wait(int timeoutMs);

private:
    void watchFolder();
    bool found();

    QString m_folder;
    QByteArray m_text;
    int m_fd = -1;
    bool m_watchingFolder = false;
    QHash<QString, qint64> m_readUpTo; // per file, the bytes already searched
};
