/*
 * Runs a helper program with stdout and stderr kept apart and talks to it one line at a time.
 * start() launches it and waits up to 10 s. ask() writes one command and returns the next trimmed
 * reply line. The destructor closes the program's stdin and waits for it, killing it after 5 s.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A helper program driven line by line over stdin/stdout.
class LineProcess
{
public:
    explicit LineProcess(const QString &program, const QStringList &arguments = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }

    ~LineProcess()
    {
        // Closing stdin first lets a program that stops at end of input exit by itself; kill() is
        // only the fallback.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    bool start()
    {
        m_process.start();
        return m_process.waitForStarted(10000);
    }

    // The next line the program prints (empty when it printed none within 10 s).
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return QString();
        }
        // trimmed() drops the newline, so a blank reply and a timeout both come back as an empty
        // string.
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QString ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        return readLine();
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};
