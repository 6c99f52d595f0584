#pragma once

#include <QString>

// The command codes this device has run, one a line in "commandQueue/commands-run.txt" of the
// data folder, so that no code runs twice, also across restarts. Safe to use from several
// threads.
class CommandHistory
{
public:
    explicit CommandHistory(const QString &dataDir);

    bool hasRun(const QString &code) const;
    // Records code as run; false (and nothing recorded) when it had run already or the record
    // could not be written, in which case the command must not run.
    bool claim(const QString &code) const;

private:
    QString m_path;
};
