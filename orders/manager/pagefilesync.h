#pragma once

#include "filewrites.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The making of a page's new files and their syncs, run by the data folder's writes (FileWrites) so
// that opening a page never waits for the disk, and so that their stop() before the folder is
// removed stops the makings too: one not begun is never done, here or by the writes. Nothing the
// user wrote is in the files when they are made; saving the page settles the making first, and
// only then writes what makes the page saved. A page's making waits for what an earlier opening of
// the same page left to remove. Closing a page without saving does not wait for the disk either:
// its files are removed by the writes. Used on one thread.
class PageFileSync
{
public:
    // Until useWrites(), writes of its own on the global pool.
    PageFileSync();
    // Waits (a few seconds at most, see FileWrites::waitForAll) for the writes; no making reports
    // to its context afterwards.
    ~PageFileSync();
    PageFileSync(const PageFileSync &) = delete;
    PageFileSync &operator=(const PageFileSync &) = delete;

    // The data folder's writes from now on; makings handed over before stay where they are.
    void useWrites(const FileWrites &writes);

    // Makes the page's files at paths (of one folder; make, true when it made them all), then syncs
    // them and the folder, through the writes; made runs on context's thread once they are on the
    // disk. Once the writes are stopped nothing is made.
    void makeLater(const QString &base, const QStringList &paths, std::function<bool()> make,
        QObject *context, std::function<void()> made);
    // True while the page's files are being made (or their making failed and waits to be done
    // again), or, dropped before they were all made, are still to be removed: the page's name is
    // taken and its files are not what a reader of the disk finds.
    bool pending(const QString &base) const;
    // Returns once the page's files are on the disk: waits for the making or sync under way, does
    // here the one the writes have not begun and again one that failed. False when it failed here
    // as well, or when the writes it was handed to are stopped and it was not done.
    bool settle(const QString &base);
    // The page's files are gone: a sync not yet begun is not done. True when the page's files were
    // still to be made: then nothing is made, or what the making under way makes is removed once it
    // is made, and the caller has nothing to remove.
    bool drop(const QString &base);
    // Removes the page's files at paths (of one folder) through the writes and syncs their folder
    // there: they are gone, on the disk too, once that has run. Until then the page's name stays
    // taken (pending), and a making of the same page waits for the removal. Once the writes are
    // stopped nothing is removed here: the folder goes as a whole.
    void removeLater(const QString &base, const QStringList &paths);

private:
    struct Job;
    static bool syncAll(const QStringList &paths);
    static void removeAll(const QStringList &paths);
    // Runs the job on this thread when it waits (or, with again, when it failed); false when it
    // did not.
    static bool claim(Job &job, bool again);

    QHash<QString, std::shared_ptr<Job>> m_jobs;
    // Makings dropped while under way, whose files are removed once made.
    QHash<QString, std::shared_ptr<Job>> m_leaving;
    FileWrites m_writes;
};
