#pragma once

#include <string>
#include <vector>

// A disk whose syncs are late, for the programs and tests that link this file: its fsync(),
// fdatasync() and syncfs() take the place of the C library's in the program they are linked into
// (its other libraries reach them too when the program exports its symbols), and each sync of a
// file under a chosen path sleeps for a set time before the real sync runs.
//
// Set by the environment, read at the first sync, or by setDelay():
//   VARDEON_BENCH_SLOW_SYNC_DIR   the folder (its files and folders at any depth)
//   VARDEON_BENCH_SLOW_SYNC_MS    how late each sync there is, in milliseconds
// Without them, or with a delay of 0, every sync runs at once.
namespace SlowSync {

// From now on each sync of a file or folder at or under one of paths is ms late (0: none is),
// in place of what the environment set; the count of syncs at once begins again.
void setDelay(const std::vector<std::string> &paths, long ms);

// The syncs delayed so far, from any thread.
long delayedSyncs();
// The delayed syncs under way now, and the most that were under way at the same time.
long syncsUnderWay();
long mostAtOnce();

} // namespace SlowSync
