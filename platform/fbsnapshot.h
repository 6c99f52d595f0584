#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Frame-buffer snapshot: a PNG picture (8-bit RGB) of the panel's frame buffer.
//
// The work is split in two: reading the device (open, the two screen-information ioctls,
// mmap) and the pure conversion of a pixel buffer to PNG, which tests drive directly.
// Every failure is written to stderr as "<program>: <what>" and answered with status 1.

struct FrameBufferChannel
{
    uint32_t offset = 0;
    uint32_t length = 0;
};

// What the conversion needs of the device's fixed and variable screen information.
struct FrameBufferLayout
{
    uint32_t width = 0; // visible horizontal resolution
    uint32_t height = 0; // visible vertical resolution
    uint32_t lineLength = 0; // bytes per line
    uint32_t bitsPerPixel = 0; // 16, 24 or 32
    FrameBufferChannel red;
    FrameBufferChannel green;
    FrameBufferChannel blue;
};

// Converts memory laid out as layout to a PNG at pngPath. The file is written to a new
// temporary file beside it and renamed into place, so a symlink planted at pngPath is
// replaced, never followed. Returns 0 on success, 1 on failure.
int framebufferToPng(const char *program, const unsigned char *memory, size_t memoryLength,
    const FrameBufferLayout &layout, const QString &pngPath);

// Snapshots the frame-buffer device at devicePath (used as given) into pngPath.
// On a host build, a plain file at devicePath stands for the panel and the in-memory
// stand-in frame buffer is converted; anything else goes through the real device calls.
int fb2png_exec(const char *program, const QString &devicePath, const QString &pngPath);
