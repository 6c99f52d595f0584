#pragma once

#include "driverprocess.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class QProcess;

// The lines a memory benchmark's driver prints, read as they arrive: "RSS <name> <kB>",
// "PEAK <kB>", "DONE", and anything else (a STUCK line), each shown on standard output.
class DriverReadings
{
public:
    explicit DriverReadings(QProcess &driver);

    // Runs an event loop until the driver ends; false (said on standard error) when it ended
    // before its last cycle or did not start.
    bool waitForEnd();

    // In MiB; 0 for a reading that never came.
    double rss(const QString &name) const { return m_rss.value(name) / 1024.0; }
    // Every one of these readings and the peak came; else false, and the missing ones said on
    // standard output ("FAIL: no reading ...").
    bool came(const QStringList &names) const;
    double peak() const { return m_peak / 1024.0; }
    // The driver got through its last cycle.
    bool done() const { return m_done; }

private:
    void read(const QByteArray &line);

    QProcess &m_driver;
    Bench::DriverLineReader m_reader;
    QMap<QString, qint64> m_rss; // kB
    qint64 m_peak = 0; // kB
    bool m_done = false;
};
