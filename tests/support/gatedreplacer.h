#pragma once

#include "filereplacer.h"

#include <condition_variable>
#include <mutex>

// A store's file replacement for tests: writes as the device does (DurableReplacer), and lets the
// test hold a write at the moment it examines, or make writes fail, so a test decides by holding
// the code where it matters rather than by chance.
class GatedReplacer : public FileReplacer
{
public:
    enum Point {
        BeforeWrite, // before anything is written
        Replacing, // the new bytes are on the disk and the writer has allowed them to take the name
    };

    // Holds the writes that reach point from now on, until open().
    void hold(Point point);
    // Lets the held write and the later ones go.
    void open();
    // While set, a write fails without touching the disk (a held write: when it is let go).
    void refuse(bool refusing);

    // Waits up to ms for a write held at the point given to hold(); true once one is.
    bool waitUntilHeld(int ms);
    // Waits up to ms until count writes have ended (written or failed); true once they have.
    bool waitForEnded(int count, int ms);
    int ended() const;

    bool replace(const QString &path, const QByteArray &bytes, mode_t mode,
        const std::function<bool()> &mayReplace) override;

private:
    void holdAt(Point point);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    Point m_point = BeforeWrite;
    bool m_held = false;
    bool m_refusing = false;
    int m_ended = 0;
};
