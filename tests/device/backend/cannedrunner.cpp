/*
 * Records each command and answers it from a table keyed by command name, or from the fallback.
 * run appends the call and the program under the mutex, picks the answer there, and calls it after
 * the lock is released. The call queries read copies taken under the lock. clear() empties only
 * the call list, so programsOutside still covers every program started since construction.
 */
#include "cannedrunner.h"

#include <QFileInfo>
#include <QMutexLocker>

CommandOutput CannedRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Call call;
    call.program = program;
    call.arguments = arguments;
    call.timeoutMs = timeoutMs;
    // "/x/bin/ping" is named "ping"; "sh" with first argument "/x/getssid.sh" is named
    // "getssid.sh"; "sh" with no arguments stays "sh".
    call.name = QFileInfo(program).fileName();
    if (call.name == QLatin1String("sh") && !arguments.isEmpty())
        call.name = QFileInfo(arguments.first()).fileName();
    Answer answer;
    {
        QMutexLocker locker(&m_mutex);
        m_calls.append(call);
        m_programs.append(program);
        // An answer set for the name wins over the fallback; with neither, the empty Answer gives
        // an empty CommandOutput.
        answer = m_answers.value(call.name, m_fallback);
    }
    // Answered outside the lock: an answer may block (a slow command) without holding others.
    return answer ? answer(call) : CommandOutput();
}

void CannedRunner::answer(const QString &name, const QString &out, const QString &err)
{
    answer(name, [out, err](const Call &) { return CommandOutput { out, err }; });
}

void CannedRunner::answer(const QString &name, Answer answer)
{
    QMutexLocker locker(&m_mutex);
    // A second answer for the same name replaces the first.
    m_answers.insert(name, std::move(answer));
}

void CannedRunner::setFallback(Answer fallback)
{
    QMutexLocker locker(&m_mutex);
    m_fallback = std::move(fallback);
}

QList<CannedRunner::Call> CannedRunner::calls() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

QList<CannedRunner::Call> CannedRunner::calls(const QString &name) const
{
    QList<Call> result;
    // calls() returns a copy taken under the lock, so the filtering runs without holding it.
    for (const Call &call : calls()) {
        if (call.name == name)
            result.append(call);
    }
    return result;
}

int CannedRunner::count(const QString &name) const
{
    return calls(name).size();
}

void CannedRunner::clear()
{
    QMutexLocker locker(&m_mutex);
    m_calls.clear();
}

QStringList CannedRunner::programsOutside(const QString &binDir) const
{
    QMutexLocker locker(&m_mutex);
    QStringList outside;
    // "/r/bin" and "/r/bin/" both become "/r/bin/". "/r/bin/ping" is inside, but "ping",
    // "/r/bin/sub/x" and "/r/bin/../x" all count as outside.
    const QString prefix = binDir.endsWith(QLatin1Char('/')) ? binDir : binDir + QLatin1Char('/');
    for (const QString &program : m_programs) {
        if (!program.startsWith(prefix) || program.mid(prefix.size()).contains(QLatin1Char('/')))
            outside.append(program);
    }
    return outside;
}
