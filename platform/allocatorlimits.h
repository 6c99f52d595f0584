#pragma once

// The C library allocator's setting of each program; call apply() first thing in main, before
// the program starts any thread.
//
// The tablet program makes page-size images (a 1404 x 1872 page is 10 MB in colour) on many
// worker threads: the renderer's and the image decoders' pools, the QML pixmap reader, the
// network. Left to itself, glibc gives each thread that allocates at the same time as another a
// heap of its own, up to eight per core, and after the first page image freed it serves page
// images from those heaps and keeps a freed heap top of up to twice an image resident for the
// next one: every heap that once held a page image then holds 10-20 MB for good, and over a shift
// more and more heaps do. With one shared heap for every thread but the GUI thread, a freed page
// image is still used again for the next one (new memory is slow to touch for the first time),
// but only one heap keeps such a top.
//
// The web manager keeps what it holds after a burst of large requests small: four heaps instead
// of one per busy thread, and blocks of 128 KiB or more (request bodies, answers) taken from and
// given back to the system directly, so what a burst took returns once its requests are
// answered. Set explicitly, the thresholds stay put: by default each large block given back
// raises them, and the next bursts' blocks stay in the heap.
struct AllocatorLimits
{
    int heaps = 0;
    // In bytes; 0 leaves the C library's own threshold, which moves with the blocks given back.
    int mapThreshold = 0;
    int trimThreshold = 0;

    static constexpr AllocatorLimits tablet() { return { 2, 0, 0 }; }
    static constexpr AllocatorLimits webManager() { return { 4, 128 * 1024, 1024 * 1024 }; }

    // False when the C library refused a limit. The sanitizer's allocator (or another C
    // library's) has no such heaps: nothing is set there, and that counts as applied.
    bool apply() const;
};
