#pragma once

#include <QString>

#include <future>

// The frame-buffer snapshot that the QML background shows, refreshed at every start and
// whenever the on-screen keyboard is shown.

// "/tmp/fb.png" as this build writes it.
QString pngpath();

// True when path can be opened for reading; it is never opened for writing, nor created.
bool exists(const QString &path);

// Removes the snapshot file.
void remove_fb_png();

// Snapshots "/dev/fb0" to "/tmp/fb.png"; 0 on success, 1 on failure.
int fb2png_defaults();

// fb2png_defaults() on a thread of its own, so that the start can go on meanwhile; the future's
// result waits for it.
std::future<int> fb2png_defaults_started();
