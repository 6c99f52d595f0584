#pragma once

#include <QString>

// The frame-buffer snapshot that the QML background shows, refreshed at every start and
// whenever the on-screen keyboard is shown.

// "/tmp/fb.png" as this build writes it.
QString pngpath();

// True when path can be opened for reading and writing. Never creates the file.
bool exists(const QString &path);

// Removes the snapshot file.
void remove_fb_png();

// Snapshots "/dev/fb0" to "/tmp/fb.png"; 0 on success, 1 on failure.
int fb2png_defaults();
