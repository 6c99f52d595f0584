#include "fbsnapshot.h"

#ifndef VARDEON_DEVICE_BUILD
#include "epframebuffer.h"
#endif

#include <QFile>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fb.h>
#include <png.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Called both before the device is mapped and again in framebufferToPng, which tests call
// directly, so convertLine only ever sees these three depths.
bool supportedDepth(const char *program, uint32_t bitsPerPixel)
{
    if (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32)
        return true;
    fprintf(stderr, "%s: only 16, 24 and 32 ", program);
    fprintf(stderr, "bits per pixels supported\n");
    return false;
}

// A channel's 8-bit value for each value its bits can hold: the conversion looks values up
// instead of dividing for every pixel.
struct ChannelScale
{
    // A channel with no bits or an offset past a 32-bit pixel keeps the all-zero table, so it
    // always reads 0. Example, a 5-bit channel: mask 31, bits 31, and scaled[v] = v*255/31, so 31
    // gives 255 and 16 gives 131.
    explicit ChannelScale(const FrameBufferChannel &channel)
    {
        if (channel.length == 0 || channel.offset >= 32)
            return;
        const uint32_t mask = channel.length >= 32 ? 0xFFFFFFFFu : ((1u << channel.length) - 1u);
        shift = channel.offset;
        bits = mask & 0xFFu;
        for (uint32_t value = 0; value <= bits; ++value)
            scaled[value] = static_cast<uint8_t>(uint64_t(value) * 255u / mask);
    }

    // Shifts the channel down to bit 0 and masks it to the table's range before the lookup.
    uint8_t operator()(uint32_t pixel) const { return scaled[(pixel >> shift) & bits]; }

    uint32_t shift = 0;
    uint32_t bits = 0; // an absent channel reads the entry 0, which stays 0
    uint8_t scaled[256] = {};
};

void convertLine(const unsigned char *line, const FrameBufferLayout &layout, const ChannelScale &red,
    const ChannelScale &green, const ChannelScale &blue, unsigned char *row)
{
    // Bytes are assembled little-endian into one value, so channel offsets count from the lowest
    // byte: a 16-bit pixel stored as 0x00, 0xF8 reads 0xF800, whose field at offset 11 with length
    // 5 is 31 and becomes 255.
    const uint32_t bytesPerPixel = layout.bitsPerPixel / 8;
    for (uint32_t x = 0; x < layout.width; ++x) {
        const unsigned char *p = line + size_t(x) * bytesPerPixel;
        uint32_t pixel = 0;
        switch (layout.bitsPerPixel) {
        case 16:
            pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            break;
        case 24:
            pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            break;
        default:
            pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            break;
        }
        // Each output pixel takes three bytes, red then green then blue, which is the layout of
        // the RGB colour type set in the PNG header.
        row[x * 3] = red(pixel);
        row[x * 3 + 1] = green(pixel);
        row[x * 3 + 2] = blue(pixel);
    }
}

// libpng reports its errors by longjmp, so this part keeps to plain C objects.
int writePng(const char *program, FILE *file, const unsigned char *memory, const FrameBufferLayout &layout)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        fprintf(stderr, "%s: could not allocate PNG write struct\n", program);
        return 1;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        fprintf(stderr, "%s: could not allocate PNG info struct\n", program);
        return 1;
    }
    // volatile keeps row's value readable after a longjmp back to the setjmp below; freeing it
    // there while it is still null does nothing.
    png_bytep volatile row = nullptr;
    // Any later libpng error jumps back here with setjmp returning nonzero; this branch frees what
    // exists and answers 1.
    if (setjmp(png_jmpbuf(png))) {
        free(row);
        png_destroy_write_struct(&png, &info);
        fprintf(stderr, "%s: error creating PNG\n", program);
        return 1;
    }

    png_init_io(png, file);
    png_set_IHDR(png, info, layout.width, layout.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The snapshot is written at every start and read back at once: the fastest compression,
    // without row filters, which the panel's large flat areas do not need.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);

    // One row of width RGB triples, reused for every line.
    row = static_cast<png_bytep>(malloc(size_t(layout.width) * 3));
    if (!row) {
        png_destroy_write_struct(&png, &info);
        fprintf(stderr, "%s: Unable to allocate buffer\n", program);
        return 1;
    }

    const ChannelScale red(layout.red);
    const ChannelScale green(layout.green);
    const ChannelScale blue(layout.blue);
    const unsigned char *converted = nullptr;
    // Each line starts lineLength bytes after the previous one, which can exceed width times the
    // pixel size when the device pads its lines.
    for (uint32_t y = 0; y < layout.height; ++y) {
        const unsigned char *line = memory + size_t(y) * layout.lineLength;
        // Lines of a zero line length all read the same memory: converted once.
        if (line != converted)
            convertLine(line, layout, red, green, blue, row);
        converted = line;
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    free(row);
    png_destroy_write_struct(&png, &info);
    return 0;
}

#ifndef VARDEON_DEVICE_BUILD
int snapshotStandIn(const char *program, const QString &pngPath)
{
    FrameBufferLayout layout;
    layout.width = EPFrameBuffer::Width;
    layout.height = EPFrameBuffer::Height;
    layout.bitsPerPixel = 32;
    layout.red = { 16, 8 };
    layout.green = { 8, 8 };
    layout.blue = { 0, 8 };
    EPFrameBuffer *panel = EPFrameBuffer::instance();
    if (!panel->hasImage()) {
        // Nothing was drawn yet: every line is the same white line.
        const std::vector<uint32_t> white(layout.width, 0xFFFFFFFFu);
        // lineLength stays at its default 0, so every row reads this one line and the size check
        // needs only 1404 * 4 = 5616 bytes, exactly the vector's size.
        return framebufferToPng(program, reinterpret_cast<const unsigned char *>(white.data()),
            white.size() * sizeof(uint32_t), layout, pngPath);
    }
    const QImage *image = panel->framebuffer();
    // bytesPerLine gives the image's real stride: 5616 for 1404 pixels of four bytes.
    layout.lineLength = uint32_t(image->bytesPerLine());
    return framebufferToPng(program, image->constBits(), size_t(image->sizeInBytes()), layout, pngPath);
}
#endif

} // namespace

int framebufferToPng(const char *program, const unsigned char *memory, size_t memoryLength,
    const FrameBufferLayout &layout, const QString &pngPath)
{
    if (!supportedDepth(program, layout.bitsPerPixel))
        return 1;
    // Screen information that claims more pixels than the mapping holds would read past it.
    const uint64_t needed = layout.height == 0 ? 0
                                               : uint64_t(layout.height - 1) * layout.lineLength
            + uint64_t(layout.width) * (layout.bitsPerPixel / 8);
    // needed runs to the end of the last pixel of the last line rather than height times
    // lineLength, so an unpadded final line still fits, and it is computed in 64 bits so large
    // values cannot wrap. Example: 1872 lines of 5616 bytes at 32 bits need 1871 * 5616 + 1404 * 4
    // = 10513152 bytes. A zero width or height is refused as well.
    if (layout.width == 0 || layout.height == 0 || needed > memoryLength) {
        fprintf(stderr, "%s: framebuffer geometry does not fit its memory\n", program);
        return 1;
    }

    const QByteArray target = QFile::encodeName(pngPath);
    // mkstemp replaces the six X's with a unique suffix and creates the file exclusively; it lies
    // in the target's folder, so the rename below stays on one file system.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        fprintf(stderr, "%s: Unable to create %s\n", program, target.constData());
        return 1;
    }
    // mkstemp creates the file readable by its owner only; 0644 lets other accounts read the
    // finished picture.
    fchmod(fd, 0644);
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.constData());
        fprintf(stderr, "%s: Unable to create %s\n", program, target.constData());
        return 1;
    }

    int status = writePng(program, file, memory, layout);
    // fclose flushes the buffered PNG bytes, so its failure means a short file even when writePng
    // succeeded; a failure already reported by writePng is not reported a second time.
    if (fclose(file) != 0 && status == 0) {
        fprintf(stderr, "%s: error creating PNG\n", program);
        status = 1;
    }
    // Only a complete file replaces the target, in one step, so a reader never sees a half-written
    // PNG.
    if (status == 0 && rename(temporary.constData(), target.constData()) != 0) {
        fprintf(stderr, "%s: Unable to create %s\n", program, target.constData());
        status = 1;
    }
    // On any failure the temporary file is removed, and whatever was at pngPath before stays.
    if (status != 0)
        unlink(temporary.constData());
    return status;
}

int fb2png_exec(const char *program, const QString &devicePath, const QString &pngPath)
{
    const QByteArray device = QFile::encodeName(devicePath);
    // Opened read-write because the mapping below is shared and asks for PROT_WRITE; close-on-exec
    // keeps the descriptor from child programs.
    const int fd = open(device.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "%s: cannot open framebuffer - %s", program, strerror(errno));
        return 1;
    }

#ifndef VARDEON_DEVICE_BUILD
    struct stat st;
    // A regular file cannot answer the frame-buffer ioctls, so on a host build it stands for the
    // panel; its contents are never read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        close(fd);
        return snapshotStandIn(program, pngPath);
    }
#endif

    fb_fix_screeninfo fixed;
    if (ioctl(fd, FBIOGET_FSCREENINFO, &fixed) != 0) {
        fprintf(stderr, "%s: reading framebuffer fixed information - %s", program, strerror(errno));
        close(fd);
        return 1;
    }
    fb_var_screeninfo variable;
    if (ioctl(fd, FBIOGET_VSCREENINFO, &variable) != 0) {
        fprintf(stderr, "%s: reading framebuffer variable information - %s", program, strerror(errno));
        close(fd);
        return 1;
    }
    if (!supportedDepth(program, variable.bits_per_pixel)) {
        close(fd);
        return 1;
    }

    // smem_len covers the whole frame-buffer memory, and framebufferToPng checks the visible
    // geometry against it.
    void *memory = mmap(nullptr, fixed.smem_len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // A mapping stays valid after its descriptor is closed, so the descriptor is not kept.
    close(fd);
    if (memory == MAP_FAILED) {
        fprintf(stderr, "%s: failed to map framebuffer device to memory - %s", program, strerror(errno));
        return 1;
    }

    FrameBufferLayout layout;
    layout.width = variable.xres;
    layout.height = variable.yres;
    layout.lineLength = fixed.line_length;
    layout.bitsPerPixel = variable.bits_per_pixel;
    // Each channel's offset and length come from the variable information, so the layout follows
    // whatever pixel format the driver reports.
    layout.red = { variable.red.offset, variable.red.length };
    layout.green = { variable.green.offset, variable.green.length };
    layout.blue = { variable.blue.offset, variable.blue.length };
    const int status = framebufferToPng(
        program, static_cast<const unsigned char *>(memory), fixed.smem_len, layout, pngPath);
    munmap(memory, fixed.smem_len);
    return status;
}
