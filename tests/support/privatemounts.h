#pragma once

// The file systems that a test mounts belong to the test process alone and go when it ends,
// however it ends (a crash, a time-out's kill): a program that links SmallDisk or LoopDisk
// enters a mount namespace of its own when it is loaded, before its first thread starts, so
// that its threads and child processes share the mounts and nobody else sees them. Without root
// nothing changes.
namespace PrivateMounts {

// Enters the namespace once; true when the process is in one of its own.
bool enter();

} // namespace PrivateMounts
