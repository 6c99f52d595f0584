#include "folderclosing.h"

#include "owneronly.h"

#include <chrono>
#include <thread>

FolderClosing::FolderClosing(const QStringList &folders, std::function<void(const QString &folder)> failed)
{
    std::promise<void> done;
    m_done = done.get_future();
    // The thread owns what it uses: it may outlive this object while its disk does not answer.
    std::thread([folders, failed = std::move(failed), done = std::move(done)]() mutable {
        for (const QString &folder : folders) {
            if (!OwnerOnly::restrict(folder) && failed)
                failed(folder);
        }
        done.set_value();
    }).detach();
}

FolderClosing::~FolderClosing()
{
    waitForDone(EndWaitMs);
}

bool FolderClosing::waitForDone(int msecs)
{
    return m_done.wait_for(std::chrono::milliseconds(msecs)) == std::future_status::ready;
}
