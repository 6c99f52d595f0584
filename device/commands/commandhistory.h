#pragma once

#include <QString>

// The command codes this device has run, one a line in "commandQueue/commands-run.txt" of the
// data folder, so that no code runs twice, also across restarts and power cuts. Safe to use
// from several threads.
class CommandHistory
{
public:
    enum Claim { Claimed, RanBefore, NotRecorded };
    // Whether a code is in the list; Unknown when the list could not be read.
    enum Listing { Listed, NotListed, Unknown };

    explicit CommandHistory(const QString &dataDir);

    Listing listing(const QString &code) const;
    // Listed; false also when the list could not be read.
    bool hasRun(const QString &code) const;
    // Records code as run, on the disk before it returns Claimed: the list is replaced whole
    // (through a temporary file, then the folder is synced), so a power cut leaves the old list
    // or the new one. RanBefore when the code is listed already, NotRecorded when the list
    // could not be read or written (or the code is not valid); in both cases nothing changed
    // and the command must not run.
    Claim claim(const QString &code) const;

private:
    QString m_path;
};
