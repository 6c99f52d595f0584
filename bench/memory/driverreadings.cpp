/*
 * Collects what a benchmark's driver process prints, line by line through a
 * Bench::DriverLineReader whose callback is read(), and echoes each line on standard output. It
 * keeps named RSS readings, the peak and the end mark. waitForEnd() returns once the reader's wait
 * is over, and came() and the accessors report what had been collected by then.
 */
#include "driverreadings.h"

#include <QEventLoop>
#include <QProcess>

#include <cstdio>

DriverReadings::DriverReadings(QProcess &driver)
    : m_driver(driver)
    , m_reader(driver, [this](const QByteArray &line) { read(line); })
{
}

bool DriverReadings::waitForEnd()
{
    m_reader.waitForEnd();
    if (!m_done)
        std::printf("FAIL: the program ended before its last cycle (exit code %d)\n", m_driver.exitCode());
    return m_done;
}

bool DriverReadings::came(const QStringList &names) const
{
    bool all = m_peak > 0;
    if (!all)
        std::printf("FAIL: no reading of the peak\n");
    for (const QString &name : names) {
        if (m_rss.value(name) > 0)
            continue;
        std::printf("FAIL: no reading at %s\n", qPrintable(name));
        all = false;
    }
    return all;
}

void DriverReadings::read(const QByteArray &line)
{
    // A missing word reads as an empty array, so a line "RSS login" with no value stores 0, and
    // came() then counts that reading as never come.
    const QList<QByteArray> words = line.split(' ');
    if (words.value(0) == "RSS") {
        const QString name = QString::fromLatin1(words.value(1));
        m_rss.insert(name, words.value(2).toLongLong());
        std::printf("  RSS %-6s %7.1f MiB\n", words.value(1).constData(), rss(name));
    } else if (words.value(0) == "PEAK") {
        m_peak = words.value(1).toLongLong();
    } else if (words.value(0) == "DONE") {
        m_done = true;
    } else {
        std::printf("  %s\n", line.constData());
    }
    std::fflush(stdout);
}
