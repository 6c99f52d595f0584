#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <future>

// Closes folder trees to every account but the owner (OwnerOnly::restrict) on a thread of its
// own, so that whoever starts it never waits for their disk: a start whose disk does not answer
// (frozen, or a worn flash chip with an older build's open trees to close) takes its bus name and
// shows its page meanwhile, and the trees are closed as soon as the disk answers. Each folder
// that could not be closed entirely is handed to failed, on that thread.
//
// The object waits for the walk when it goes, at most EndWaitMs, so that a short run still
// closes what it can; a walk whose disk does not answer by then is left to finish by itself (the
// end of the process takes it).
class FolderClosing
{
public:
    static constexpr int EndWaitMs = 2000;

    FolderClosing(const QStringList &folders, std::function<void(const QString &folder)> failed);
    ~FolderClosing();
    FolderClosing(const FolderClosing &) = delete;
    FolderClosing &operator=(const FolderClosing &) = delete;

    // True once every folder has been walked, waiting at most msecs.
    bool waitForDone(int msecs);

private:
    std::future<void> m_done;
};
