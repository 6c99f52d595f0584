#pragma once

// A disk whose syncs are late, for the programs the slow-disk benchmark runs: this file's
// fsync(), fdatasync() and syncfs() take the place of the C library's in the program they are
// linked into (its other libraries reach them too when the program exports its symbols), and
// each sync of a file under a chosen folder sleeps for a set time before the real sync runs.
//
// Set by the environment, read once:
//   VARDEON_BENCH_SLOW_SYNC_DIR   the folder (its files and folders at any depth)
//   VARDEON_BENCH_SLOW_SYNC_MS    how late each sync there is, in milliseconds
// Without them, or with a delay of 0, every sync runs at once.
namespace SlowSync {

// The syncs delayed so far, from any thread.
long delayedSyncs();

} // namespace SlowSync
