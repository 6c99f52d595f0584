/*
 * Tests the framebuffer-to-PNG conversion. framebufferToPng is run on hand-built memory at 16, 24
 * and 32 bits per pixel, with padded lines, along with its refusals and how it treats a symlink at
 * the output path. fb2png_exec is tested on a device file under the device root, both for its
 * failures and for the host panel held by EPFrameBuffer. Errors are checked by capturing stderr.
 * init resets the EPFrameBuffer singleton, so each test starts with no image drawn.
 */
#include "epframebuffer.h"
#include "fbsnapshot.h"
#include "tempappdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

namespace {

// Runs call with stderr sent to a file and returns what it wrote there.
template<typename Call> QByteArray captureStderr(Call call)
{
    QTemporaryFile file;
    // A marker text is returned in place of the capture, so the caller's comparison fails rather
    // than reading an unopened file.
    if (!file.open())
        return QByteArray("<no capture file>");
    // stderr is flushed before the swap, so earlier buffered output does not land in the capture.
    // The flush after the call pushes the call's own output into the file before stderr is
    // restored.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    call();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return file.readAll();
}

// A 2 x 2 frame buffer: red, green / blue, white, with padding at the end of each line.
struct Sample
{
    FrameBufferLayout layout;
    QByteArray memory;
};

Sample sample(uint32_t bpp)
{
    Sample s;
    s.layout.width = 2;
    s.layout.height = 2;
    s.layout.bitsPerPixel = bpp;
    const uint32_t bytes = bpp / 8;
    // Three padding bytes end each line, keeping the fill byte. At 32 bits a line is 2 * 4 + 3 =
    // 11 bytes and the memory is 22 bytes, so reading the padding as a pixel would give wrong
    // colours.
    s.layout.lineLength = 2 * bytes + 3;
    QVector<uint32_t> pixels;
    if (bpp == 16) {
        // 5-6-5 colour fields. The four pixels are pure red, green, blue and white in that layout.
        s.layout.red = { 11, 5 };
        s.layout.green = { 5, 6 };
        s.layout.blue = { 0, 5 };
        pixels = { 0xF800, 0x07E0, 0x001F, 0xFFFF };
    } else {
        s.layout.red = { 16, 8 };
        s.layout.green = { 8, 8 };
        s.layout.blue = { 0, 8 };
        pixels = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF };
    }
    s.memory = QByteArray(int(s.layout.lineLength * 2), '\x55');
    for (int i = 0; i < 4; ++i) {
        // Pixel i goes to row i / 2 and column i % 2, and its bytes are written lowest first. For
        // example, at 32 bits pixel 3 starts at 1 * 11 + 1 * 4 = 15.
        char *p = s.memory.data() + (i / 2) * s.layout.lineLength + (i % 2) * bytes;
        for (uint32_t b = 0; b < bytes; ++b)
            p[b] = char((pixels[i] >> (8 * b)) & 0xFF);
    }
    return s;
}

// A plain file as the panel device under app's device root, which stands for the in-memory
// panel of a host build; its path.
QString standInPanel(const TempAppDir &app)
{
    // Creates an empty regular file at dev/fb0 under the device root, for fb2png_exec to open.
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
    const QString device = app.deviceRoot() + QStringLiteral("/dev/fb0");
    QFile node(device);
    if (node.open(QIODevice::WriteOnly))
        node.close();
    return device;
}

} // namespace

class TestSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void init() { EPFrameBuffer::instance()->reset(); }

    void convertsDepths_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::newRow("16") << 16;
        QTest::newRow("24") << 24;
        QTest::newRow("32") << 32;
    }

    void convertsDepths()
    {
        QFETCH(int, bpp);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("fb.png"));
        const Sample s = sample(uint32_t(bpp));
        QCOMPARE(framebufferToPng("fb2png", reinterpret_cast<const unsigned char *>(s.memory.constData()),
                     size_t(s.memory.size()), s.layout, png),
            0);

        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // In a PNG, bytes 24 and 25 are the header's bit depth and colour type: 8 signature bytes,
        // then 8 for the chunk length and type, then 8 for the width and height.
        const QByteArray header = file.read(26);
        QCOMPARE(int(uchar(header[24])), 8); // bit depth
        QCOMPARE(int(uchar(header[25])), 2); // colour type RGB, no alpha
        file.close();

        const QImage image(png);
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(1, 0), qRgb(0, 255, 0));
        QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
    }

    void refusesOtherDepths()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("fb.png"));
        Sample s = sample(32);
        // An 8-bit depth must be refused with status 1 and the exact message, and no output file
        // may be made.
        s.layout.bitsPerPixel = 8;
        int status = -1;
        const QByteArray err = captureStderr([&] {
            status = framebufferToPng("fb2png", reinterpret_cast<const unsigned char *>(s.memory.constData()),
                size_t(s.memory.size()), s.layout, png);
        });
        QCOMPARE(status, 1);
        QCOMPARE(err, QByteArray("fb2png: only 16, 24 and 32 bits per pixels supported\n"));
        QVERIFY(!QFile::exists(png));
    }

    void refusesGeometryBeyondMemory()
    {
        QTemporaryDir dir;
        Sample s = sample(32);
        // A height of 3 needs 3 * 11 = 33 bytes, but the memory holds 22, so the conversion must
        // refuse.
        s.layout.height = 3;
        int status = -1;
        captureStderr([&] {
            status = framebufferToPng("fb2png", reinterpret_cast<const unsigned char *>(s.memory.constData()),
                size_t(s.memory.size()), s.layout, dir.filePath(QStringLiteral("fb.png")));
        });
        QCOMPARE(status, 1);
    }

    void replacesSymlinkInsteadOfFollowingIt()
    {
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const QString png = dir.filePath(QStringLiteral("fb.png"));
        QVERIFY(QFile::link(victim, png));

        const Sample s = sample(32);
        QCOMPARE(framebufferToPng("fb2png", reinterpret_cast<const unsigned char *>(s.memory.constData()),
                     size_t(s.memory.size()), s.layout, png),
            0);
        // The link at the output path is replaced by a real file. The file it pointed to keeps its
        // old content.
        QVERIFY(!QFileInfo(png).isSymLink());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        QCOMPARE(QImage(png).size(), QSize(2, 2));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void deviceFailures_data()
    {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QByteArray>("message");
        // With no link made, the device path does not exist, so opening it fails. /dev/null opens,
        // but the framebuffer ioctl fails on it.
        QTest::newRow("missing device")
            << QString() << QByteArray("fb2png: cannot open framebuffer - No such file or directory");
        QTest::newRow("refuses ioctl") << QStringLiteral("/dev/null")
                                       << QByteArray("fb2png: reading framebuffer fixed information - "
                                                     "Inappropriate ioctl for device");
    }

    void deviceFailures()
    {
        QFETCH(QString, linkTarget);
        QFETCH(QByteArray, message);
        TempAppDir app;
        const QString device = app.deviceRoot() + QStringLiteral("/dev/fb0");
        QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
        if (!linkTarget.isEmpty())
            QVERIFY(QFile::link(linkTarget, device));
        const QString png = app.deviceRoot() + QStringLiteral("/fb.png");
        int status = -1;
        const QByteArray err = captureStderr([&] { status = fb2png_exec("fb2png", device, png); });
        QCOMPARE(status, 1);
        QCOMPARE(err, message);
        // No PNG is left behind after either failure.
        QVERIFY(!QFile::exists(png));
    }

    // The start's snapshot of a host panel nothing was drawn on yet: a white page of its size.
    void hostPanelSnapshotBeforeAnyInkIsWhite()
    {
        TempAppDir app;
        const QString device = standInPanel(app);
        QVERIFY(QFile::exists(device));
        QVERIFY(!EPFrameBuffer::instance()->hasImage());
        const QString png = app.deviceRoot() + QStringLiteral("/fb.png");
        // The empty device file succeeds as the host panel: the snapshot is a white page of the
        // panel's size.
        QCOMPARE(fb2png_exec("fb2png", device, png), 0);
        QImage white(EPFrameBuffer::Width, EPFrameBuffer::Height, QImage::Format_RGB32);
        white.fill(Qt::white);
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), white);
        // The panel drawn on later starts from the same white page.
        QCOMPARE(*EPFrameBuffer::instance()->framebuffer(), white);
    }

    void hostPanelSnapshotShowsInk()
    {
        TempAppDir app;
        const QString device = standInPanel(app);
        QVERIFY(QFile::exists(device));
        {
            // The painter is scoped, so it ends before the snapshot reads the panel.
            QPainter painter(EPFrameBuffer::instance()->framebuffer());
            painter.fillRect(QRect(10, 20, 5, 5), Qt::black);
        }
        const QString png = app.deviceRoot() + QStringLiteral("/fb.png");
        QCOMPARE(fb2png_exec("fb2png", device, png), 0);
        const QImage image(png);
        QCOMPARE(image.size(), QSize(EPFrameBuffer::Width, EPFrameBuffer::Height));
        // (12, 22) lies inside the filled 5 x 5 square from (10, 20), so it is black. The corner
        // outside it stays white.
        QCOMPARE(image.pixel(12, 22), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
