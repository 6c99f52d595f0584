#pragma once

#include "devicecommandrunner.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// Plays the device's commands inside the test process: records every call (program,
// arguments, time-out) and answers with what the test set for the command's name. A command
// is named by its program's file name ("ping"), or for "sh" by the script's ("getssid.sh").
// Thread-safe: the back end runs commands on pool threads and on its own thread.
class CannedRunner final : public DeviceCommandRunner
{
public:
    struct Call
    {
        QString name;
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
    };
    using Answer = std::function<CommandOutput(const Call &)>;

    CommandOutput run(const QString &program, const QStringList &arguments, int timeoutMs) override;

    void answer(const QString &name, const QString &out, const QString &err = QString());
    void answer(const QString &name, Answer answer);
    // What answers a command without an answer of its own (nothing: empty outputs).
    void setFallback(Answer fallback);

    QList<Call> calls() const;
    QList<Call> calls(const QString &name) const;
    int count(const QString &name) const;
    void clear();
    // Every program ever started (clear() keeps them) that is not in binDir.
    QStringList programsOutside(const QString &binDir) const;

private:
    mutable QMutex m_mutex;
    QMap<QString, Answer> m_answers;
    Answer m_fallback;
    QList<Call> m_calls;
    QStringList m_programs;
};
