#pragma once

// The C library allocator's setting for a program that makes page-size images (a 1404 x 1872
// page is 10 MB in colour) on many worker threads: the renderer's and the image decoders'
// pools, the QML pixmap reader, the network. Every thread but the GUI thread allocates from one
// shared heap (kHeaps heaps in all, the GUI thread's included).
//
// Left to itself, glibc gives each thread that allocates at the same time as another a heap of
// its own, up to eight per core, and after the first page image freed it serves page images from
// those heaps and keeps a freed heap top of up to twice an image resident for the next one: every
// heap that once held a page image then holds 10-20 MB for good, and over a shift more and more
// heaps do. With one shared heap, a freed page image is still used again for the next one (new
// memory is slow to touch for the first time), but only one heap keeps such a top.
namespace AllocatorLimits {

constexpr int kHeaps = 2;

// Sets the limit; call before the program starts any thread. False when the C library refused.
bool apply();

} // namespace AllocatorLimits
