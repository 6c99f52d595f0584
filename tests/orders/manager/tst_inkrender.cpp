// The renderer of ink point strings into page images.
#include "inkrenderer.h"

#include "datafiles.h"
#include "heldpool.h"
#include "pagerenderer.h"
#include "smalldisk.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Page units to pixels, as the renderer scales them.
QPoint px(double x, double y)
{
    return QPoint(int(x * 1.95), int(y * 1872.0 / 932.0));
}

enum class Ink { None, Black, Blue, Dark };

bool isInk(QRgb pixel, Ink ink)
{
    const QColor c = QColor::fromRgba(pixel);
    switch (ink) {
    case Ink::Black:
        return c.alpha() > 200 && c.red() < 60 && c.green() < 60 && c.blue() < 60;
    case Ink::Blue:
        return c.alpha() > 200 && c.blue() > 180 && c.red() < 80 && c.green() < 80;
    case Ink::Dark:
        return c.alpha() > 200 && c.lightness() < 128;
    case Ink::None:
        break;
    }
    return false;
}

// Number of pixels of that ink in the rectangle.
int countInk(const QImage &image, const QRect &rect, Ink ink)
{
    int count = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            count += isInk(image.pixel(x, y), ink) ? 1 : 0;
    }
    return count;
}

QRect around(const QPoint &p, int radius = 2)
{
    return QRect(p.x() - radius, p.y() - radius, 2 * radius + 1, 2 * radius + 1);
}

QImage load(const QString &path)
{
    QImage image(path, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One stroke through the points, stored as the capture stores it (segment end points).
QString stroke(const QList<QPointF> &points)
{
    QStringList elements;
    for (int i = 1; i < points.size(); ++i) {
        for (const QPointF &p : { points.at(i - 1), points.at(i) })
            elements << QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
    }
    return QLatin1Char(',') + elements.join(QLatin1Char(','));
}

} // namespace

class TestInkRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyInkIsTransparentPage();
    void blackInkOnTransparency();
    void blueInkOverForm_data();
    void blueInkOverForm();
    void strokesAreNotJoined();
    void singleSegmentStrokeEndsItsStroke();
    void longJumpStartsNewStroke();
    void zeroPointAtStartIgnored();
    void farOffPointsKeepThePagesInk_data();
    void farOffPointsKeepThePagesInk();
    void fieldTextPlacedAndSized();
    void fieldTextSizeIgnoresFormResolution();
    void nonStringFieldsCountAsZero();
    void fieldFarOffThePageDrawsNothing();
    void sideTextRunsUpward();
    void unreadableFormLeavesEmptyFile();
    void concurrentRendersLeaveValidPng();
    void inkOfAnEarlierRenderNeverShows();
    void changedFormIsReadAgain_data();
    void changedFormIsReadAgain();
    void rendersAfterTheStopWriteNothing();
    void brokenDiskNeverShowsAnotherPagesInk_data();
    void brokenDiskNeverShowsAnotherPagesInk();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString form(QImage::Format format, const QSize &size = QSize(720, 932), int dpi = 0);

    QTemporaryDir m_dir;
};

void TestInkRender::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestInkRender::form(QImage::Format format, const QSize &size, int dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (format != QImage::Format_RGB32)
        image = image.convertToFormat(format);
    if (dpi > 0) {
        image.setDotsPerMeterX(int(dpi / 0.0254));
        image.setDotsPerMeterY(int(dpi / 0.0254));
    }
    const QString file
        = path(QStringLiteral("form_%1_%2_%3.png").arg(int(format)).arg(size.width()).arg(dpi));
    image.save(file, "PNG");
    return file;
}

void TestInkRender::emptyInkIsTransparentPage()
{
    const QString out = path(QStringLiteral("empty.png"));
    parseInkPoints(out, QString(), QString(), QString(), QJsonArray(), QJsonObject());
    const QImage image = load(out);
    QCOMPARE(image.size(), QSize(1404, 1872));
    for (const QPoint &p : { QPoint(0, 0), QPoint(702, 936), QPoint(1403, 1871) })
        QCOMPARE(qAlpha(image.pixel(p)), 0);
}

void TestInkRender::blackInkOnTransparency()
{
    const QString out = path(QStringLiteral("black.png"));
    parseInkPoints(out, stroke({ { 100, 100 }, { 200, 100 }, { 200, 200 } }), QString(), QString(),
        QJsonArray(), QJsonObject());
    const QImage image = load(out);
    QCOMPARE(image.size(), QSize(1404, 1872));
    QVERIFY(countInk(image, around(px(150, 100)), Ink::Black) > 0);
    QVERIFY(countInk(image, around(px(200, 150)), Ink::Black) > 0);
    QCOMPARE(qAlpha(image.pixel(px(150, 150))), 0);
    // The two ends are not joined: the stroke is open.
    QCOMPARE(countInk(image, around(px(150, 150), 4), Ink::Black), 0);
}

void TestInkRender::blueInkOverForm_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("true colour") << int(QImage::Format_RGB32);
    QTest::newRow("with alpha") << int(QImage::Format_ARGB32);
    QTest::newRow("palette") << int(QImage::Format_Indexed8);
    QTest::newRow("greyscale") << int(QImage::Format_Grayscale8);
}

void TestInkRender::blueInkOverForm()
{
    QFETCH(int, format);
    const QString out = path(QStringLiteral("blue_%1.png").arg(format));
    parseInkPoints(out, stroke({ { 100, 100 }, { 300, 100 } }), form(QImage::Format(format)), QString(),
        QJsonArray(), QJsonObject());
    const QImage image = load(out);
    QCOMPARE(image.size(), QSize(1404, 1872));
    QVERIFY(countInk(image, around(px(200, 100)), Ink::Blue) > 0);
    const QColor paper = QColor::fromRgba(image.pixel(px(200, 400)));
    QCOMPARE(paper, QColor(Qt::white));
}

void TestInkRender::strokesAreNotJoined()
{
    const QString out = path(QStringLiteral("twostrokes.png"));
    // The second stroke starts 40 page units from the end of the first.
    const QString ink = stroke({ { 100, 100 }, { 150, 100 }, { 200, 100 } })
        + stroke({ { 240, 100 }, { 290, 100 }, { 340, 100 } });
    parseInkPoints(out, ink.mid(1), QString(), QString(), QJsonArray(), QJsonObject());
    const QImage image = load(out);
    QVERIFY(countInk(image, around(px(175, 100)), Ink::Black) > 0);
    QVERIFY(countInk(image, around(px(265, 100)), Ink::Black) > 0);
    QCOMPARE(countInk(image, around(px(220, 100)), Ink::Black), 0);
}

void TestInkRender::singleSegmentStrokeEndsItsStroke()
{
    const QString out = path(QStringLiteral("tick.png"));
    // A tick (one segment) followed by a stroke 40 units away: no stray line from the
    // tick to the stroke, and the stroke's first segment is drawn.
    const QString ink
        = stroke({ { 100, 100 }, { 120, 100 } }) + stroke({ { 160, 100 }, { 200, 100 }, { 240, 100 } });
    parseInkPoints(out, ink, QString(), QString(), QJsonArray(), QJsonObject());
    const QImage image = load(out);
    QVERIFY(countInk(image, around(px(110, 100)), Ink::Black) > 0);
    QCOMPARE(countInk(image, around(px(140, 100)), Ink::Black), 0);
    QVERIFY(countInk(image, around(px(180, 100)), Ink::Black) > 0);
    QVERIFY(countInk(image, around(px(220, 100)), Ink::Black) > 0);

    // Two ticks in a row keep apart as well.
    const QString ticks = path(QStringLiteral("ticks.png"));
    parseInkPoints(ticks,
        stroke({ { 100, 300 }, { 110, 300 } }) + stroke({ { 150, 300 }, { 160, 300 } })
            + stroke({ { 200, 300 }, { 210, 300 } }),
        QString(), QString(), QJsonArray(), QJsonObject());
    const QImage twoTicks = load(ticks);
    QVERIFY(countInk(twoTicks, around(px(155, 300)), Ink::Black) > 0);
    QCOMPARE(countInk(twoTicks, around(px(130, 300)), Ink::Black), 0);
    QCOMPARE(countInk(twoTicks, around(px(180, 300)), Ink::Black), 0);
}

void TestInkRender::longJumpStartsNewStroke()
{
    const QString out = path(QStringLiteral("jump.png"));
    // Consecutive points 200 units apart inside one stroke: not joined...
    parseInkPoints(out, QStringLiteral("100 500,110 500,110 500,310 500,310 500,320 500"), QString(),
        QString(), QJsonArray(), QJsonObject());
    QCOMPARE(countInk(load(out), around(px(210, 500)), Ink::Black), 0);
    // ...unless the far point is the last element, which is always joined.
    parseInkPoints(out, QStringLiteral("100 500,110 500,110 500,310 500"), QString(), QString(), QJsonArray(),
        QJsonObject());
    QVERIFY(countInk(load(out), around(px(210, 500)), Ink::Black) > 0);
}

void TestInkRender::zeroPointAtStartIgnored()
{
    const QString out = path(QStringLiteral("zero.png"));
    parseInkPoints(
        out, QStringLiteral("0 0,50 50,50 50,80 50"), QString(), QString(), QJsonArray(), QJsonObject());
    const QImage image = load(out);
    QCOMPARE(countInk(image, around(px(25, 25), 3), Ink::Black), 0);
    QVERIFY(countInk(image, around(px(65, 50)), Ink::Black) > 0);
    // From index 2 on, (0, 0) is a point like any other.
    parseInkPoints(
        out, QStringLiteral("30 30,40 40,40 40,0 0"), QString(), QString(), QJsonArray(), QJsonObject());
    QVERIFY(countInk(load(out), around(px(20, 20)), Ink::Black) > 0);
}

void TestInkRender::farOffPointsKeepThePagesInk_data()
{
    QTest::addColumn<QString>("far");
    QTest::newRow("huge") << QStringLiteral("1e30 1e30");
    QTest::newRow("beyond float") << QStringLiteral("1e300 -1e300");
    QTest::newRow("infinite") << QStringLiteral("inf -inf");
    QTest::newRow("not a number") << QStringLiteral("nan nan");
}

// A point far off the page (a damaged ink file) neither breaks the render nor hides the page's
// other ink, on an overlay or on a print page.
void TestInkRender::farOffPointsKeepThePagesInk()
{
    QFETCH(QString, far);
    const QString ink = stroke({ { 100, 100 }, { 150, 100 }, { 200, 100 } }) + QLatin1Char(',') + far
        + QLatin1Char(',') + far + stroke({ { 100, 400 }, { 150, 400 }, { 200, 400 } });
    for (const bool onForm : { false, true }) {
        const QString out = path(
            QStringLiteral("far_%1_%2.png").arg(QString::fromLatin1(QTest::currentDataTag())).arg(onForm));
        parseInkPoints(out, ink, onForm ? form(QImage::Format_RGB32) : QString(), QString(), QJsonArray(),
            QJsonObject());
        const QImage image = load(out);
        QCOMPARE(image.size(), QSize(1404, 1872));
        const Ink colour = onForm ? Ink::Blue : Ink::Black;
        QVERIFY(countInk(image, around(px(125, 100)), colour) > 0);
        QVERIFY(countInk(image, around(px(175, 400)), colour) > 0);
    }
}

void TestInkRender::fieldTextPlacedAndSized()
{
    const QString out = path(QStringLiteral("fields.png"));
    const QJsonArray fields { QJsonObject {
        { QStringLiteral("paper_field_name"), QStringLiteral("patient_name") },
        { QStringLiteral("paper_field_left"), QStringLiteral("360") },
        { QStringLiteral("paper_field_top"), QStringLiteral("466") },
        { QStringLiteral("font_size"), QStringLiteral("14") } } };
    const QJsonObject meta { { QStringLiteral("patient_name"), QStringLiteral("HHHHHHHH") } };
    parseInkPoints(out, QString(), form(QImage::Format_RGB32), QString(), fields, meta);
    const QImage image = load(out);
    // Top left of the text rectangle at (702, 936).
    QVERIFY(countInk(image, QRect(702, 936, 300, 60), Ink::Dark) > 50);
    QCOMPARE(countInk(image, QRect(600, 900, 100, 100), Ink::Dark), 0);
    QCOMPARE(countInk(image, QRect(702, 880, 300, 55), Ink::Dark), 0);
}

void TestInkRender::fieldTextSizeIgnoresFormResolution()
{
    const QJsonArray fields { QJsonObject { { QStringLiteral("paper_field_name"), QStringLiteral("n") },
        { QStringLiteral("paper_field_left"), QStringLiteral("100") },
        { QStringLiteral("paper_field_top"), QStringLiteral("100") },
        { QStringLiteral("font_size"), QStringLiteral("20") } } };
    const QJsonObject meta { { QStringLiteral("n"), QStringLiteral("MMMM") } };
    QList<int> darkPixels;
    for (int dpi : { 72, 96, 600 }) {
        const QString out = path(QStringLiteral("dpi_%1.png").arg(dpi));
        parseInkPoints(
            out, QString(), form(QImage::Format_RGB32, QSize(1404, 1872), dpi), QString(), fields, meta);
        darkPixels << countInk(load(out), QRect(195, 200, 800, 200), Ink::Dark);
    }
    QVERIFY(darkPixels.at(0) > 100);
    QCOMPARE(darkPixels.at(1), darkPixels.at(0));
    QCOMPARE(darkPixels.at(2), darkPixels.at(0));
}

void TestInkRender::nonStringFieldsCountAsZero()
{
    const QString out = path(QStringLiteral("numbers.png"));
    const QJsonArray fields { QJsonObject { { QStringLiteral("paper_field_name"), QStringLiteral("n") },
        { QStringLiteral("paper_field_left"), 360 }, { QStringLiteral("paper_field_top"), 466 },
        { QStringLiteral("font_size"), QStringLiteral("14") } } };
    parseInkPoints(out, QString(), form(QImage::Format_RGB32), QString(), fields,
        QJsonObject { { QStringLiteral("n"), QStringLiteral("HHHH") } });
    const QImage image = load(out);
    QVERIFY(countInk(image, QRect(0, 0, 200, 60), Ink::Dark) > 20);
    QCOMPARE(countInk(image, QRect(702, 936, 300, 60), Ink::Dark), 0);
}

void TestInkRender::fieldFarOffThePageDrawsNothing()
{
    const QString out = path(QStringLiteral("farfield.png"));
    const QJsonArray fields { QJsonObject { { QStringLiteral("paper_field_name"), QStringLiteral("n") },
                                  { QStringLiteral("paper_field_left"), QStringLiteral("2000000000") },
                                  { QStringLiteral("paper_field_top"), QStringLiteral("-2000000000") },
                                  { QStringLiteral("font_size"), QStringLiteral("14") } },
        // Its position in pixels (times 1404) is beyond int: it must not come round onto the page.
        QJsonObject { { QStringLiteral("paper_field_name"), QStringLiteral("n") },
            { QStringLiteral("paper_field_left"), QStringLiteral("3059094") },
            { QStringLiteral("paper_field_top"), QStringLiteral("100") },
            { QStringLiteral("font_size"), QStringLiteral("14") } },
        QJsonObject { { QStringLiteral("paper_field_name"), QStringLiteral("n") },
            { QStringLiteral("paper_field_left"), QStringLiteral("360") },
            { QStringLiteral("paper_field_top"), QStringLiteral("466") },
            { QStringLiteral("font_size"), QStringLiteral("14") } } };
    parseInkPoints(out, QString(), form(QImage::Format_RGB32), QString(), fields,
        QJsonObject { { QStringLiteral("n"), QStringLiteral("HHHH") } });
    const QImage image = load(out);
    QVERIFY(countInk(image, QRect(702, 936, 300, 60), Ink::Dark) > 20);
    QCOMPARE(countInk(image, QRect(0, 0, 702, 900), Ink::Dark), 0);
}

void TestInkRender::sideTextRunsUpward()
{
    const QString out = path(QStringLiteral("side.png"));
    parseInkPoints(out, QString(), form(QImage::Format_RGB32), QStringLiteral("Unit 4 / Page 17 / Room 12"),
        QJsonArray(), QJsonObject());
    const QImage image = load(out);
    // The text runs from (1350, 1650) toward the top, its lines to the right of x 1350.
    QVERIFY(countInk(image, QRect(1350, 1450, 40, 200), Ink::Dark) > 30);
    QCOMPARE(countInk(image, QRect(1300, 1450, 45, 200), Ink::Dark), 0);
    QCOMPARE(countInk(image, QRect(1340, 1655, 64, 200), Ink::Dark), 0);
    // Nothing of it is drawn on an overlay without side text.
    const QString plain = path(QStringLiteral("noside.png"));
    parseInkPoints(plain, QString(), form(QImage::Format_RGB32), QString(), QJsonArray(), QJsonObject());
    QCOMPARE(countInk(load(plain), QRect(1350, 1050, 54, 600), Ink::Dark), 0);
}

void TestInkRender::unreadableFormLeavesEmptyFile()
{
    const QString out = path(QStringLiteral("noform.png"));
    parseInkPoints(out, stroke({ { 100, 100 }, { 200, 100 } }), path(QStringLiteral("missing-form.png")),
        QString(), QJsonArray(), QJsonObject());
    QVERIFY(QFileInfo::exists(out));
    QCOMPARE(QFileInfo(out).size(), 0);
}

void TestInkRender::concurrentRendersLeaveValidPng()
{
    const QString out = path(QStringLiteral("shared.png"));
    QList<QFuture<void>> renders;
    for (int i = 0; i < 20; ++i) {
        const QString ink = stroke({ { 10.0 + i, 10 }, { 600.0, 10.0 + i * 40 }, { 700, 900 } });
        renders << QtConcurrent::run(
            [out, ink]() { parseInkPoints(out, ink, QString(), QString(), QJsonArray(), QJsonObject()); });
    }
    for (QFuture<void> &render : renders)
        render.waitForFinished();
    QImage image;
    QVERIFY(image.load(out, "PNG"));
    QCOMPARE(image.size(), QSize(1404, 1872));
    QVERIFY(countInk(image.convertToFormat(QImage::Format_ARGB32), image.rect(), Ink::Black) > 100);
}

// Renders of one form reuse its decoded image: the first draws on the form it decoded, the
// second decodes it again and keeps it, later ones start from the kept form. The ink of one
// render stays out of every later one.
void TestInkRender::inkOfAnEarlierRenderNeverShows()
{
    const QString formFile = form(QImage::Format_RGB32);
    const QVector<int> rows { 100, 500, 800, 300 };
    for (int i = 0; i < rows.size(); ++i) {
        const QString out = path(QStringLiteral("reuse_%1.png").arg(i));
        parseInkPoints(out, stroke({ { 100, rows.at(i) }, { 300, rows.at(i) } }), formFile, QString(),
            QJsonArray(), QJsonObject());
        const QImage image = load(out);
        for (int j = 0; j < rows.size(); ++j) {
            const int blue = countInk(image, around(px(200, rows.at(j))), Ink::Blue);
            if (i == j)
                QVERIFY2(blue > 0, qPrintable(QStringLiteral("render %1").arg(i)));
            else
                QVERIFY2(
                    blue == 0, qPrintable(QStringLiteral("render %1 shows the ink of %2").arg(i).arg(j)));
        }
    }
}

void TestInkRender::changedFormIsReadAgain_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("rewritten in place") << false;
    QTest::newRow("replaced by a rename") << true;
}

// A form file that changed since the last render is decoded again, never taken from before.
void TestInkRender::changedFormIsReadAgain()
{
    QFETCH(bool, renamed);
    const QString formFile = path(QStringLiteral("changing_%1.png").arg(renamed));
    const auto writeForm = [&](const QColor &paper) {
        QImage image(720, 932, QImage::Format_RGB32);
        image.fill(paper);
        const QString target = renamed ? formFile + QStringLiteral(".new") : formFile;
        QVERIFY(image.save(target, "PNG"));
        if (renamed) {
            QVERIFY(
                std::rename(QFile::encodeName(target).constData(), QFile::encodeName(formFile).constData())
                == 0);
        } else {
            // A later download of the form: another modification time, whatever the clock's step.
            QFile file(formFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(
                QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
    };
    const QString out = path(QStringLiteral("changing_out_%1.png").arg(renamed));
    const QString ink = stroke({ { 100, 100 }, { 300, 100 } });
    writeForm(Qt::white);
    parseInkPoints(out, ink, formFile, QString(), QJsonArray(), QJsonObject());
    QCOMPARE(QColor::fromRgba(load(out).pixel(px(200, 400))), QColor(Qt::white));
    writeForm(Qt::yellow);
    parseInkPoints(out, ink, formFile, QString(), QJsonArray(), QJsonObject());
    QCOMPARE(QColor::fromRgba(load(out).pixel(px(200, 400))), QColor(Qt::yellow));
}

// The data folder is about to be removed: renders asked for before the stop that have not begun
// (the pool is busy, as behind a slow disk) and renders asked for after it write nothing into it.
void TestInkRender::rendersAfterTheStopWriteNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.path() + QLatin1Char('/');
    {
        PageRenderer renderer(data);
        {
            HeldPool pool;
            renderer.renderPrescriptionOverlay(QString(), QString(), QString(), false);
            renderer.renderAdmissionPage(QString(), data + QStringLiteral("book.vdfw"), 1, false, false);
            // The held pool keeps the renders from beginning, so the stop gives up at once.
            QVERIFY(!renderer.stopWriting(QDeadlineTimer(0)));
        }
        renderer.renderAdmissionPage(QString(), data + QStringLiteral("book.vdfw"), 2, false, false);
        renderer.renderForPrint(QJsonArray(), QJsonObject(), QString(), QString(), QString(), QString(),
            QString(), QStringLiteral("print.png"));
        QVERIFY(renderer.stopWriting(QDeadlineTimer(30000)));
    }
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestInkRender::brokenDiskNeverShowsAnotherPagesInk_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full") << false;
    QTest::newRow("read-only") << true;
}

// The data folder takes no more after one page's ink was rendered (a full disk, or one the kernel
// switched to read-only): the images of the next page cannot be written, and the images left in
// the folder, the earlier page's ink, are never announced as the new page's. A refresh of the
// editor's overlay is not announced (the editor keeps the ink as written on its screen), and the
// earlier overlay goes where it can, so that a page opened then opens without it; the admission
// page is announced without an image; the overlay of a server's page reports that it was not
// written. Nothing of a render is left in the folder.
void TestInkRender::brokenDiskNeverShowsAnotherPagesInk()
{
    QFETCH(bool, readOnly);
    if (!SmallDisk::unavailableReason().isEmpty())
        QSKIP(qPrintable(SmallDisk::unavailableReason()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SmallDisk disk;
    QVERIFY2(disk.mountOver(dir.path(), 4096), qPrintable(disk.error()));
    const QString data = dir.path() + QLatin1Char('/');
    const QString inkA = stroke({ { 100, 100 }, { 300, 100 } });
    const QString inkB = stroke({ { 100, 600 }, { 300, 600 } });
    for (const QString &name : { QStringLiteral("a.vdfw"), QStringLiteral("b.vdfw") }) {
        QFile file(data + name);
        const QByteArray ink = (name.startsWith(QLatin1Char('a')) ? inkA : inkB).toUtf8();
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ink) == ink.size());
    }
    const QString overlay = data + DataFiles::inkLayer;
    const QString book = data + DataFiles::admissionBookImage(1);
    const QString server = data + QStringLiteral("server.png");

    // The renders asked of one renderer, awaited (at most 30 s), then its end: what it announced.
    struct Announced
    {
        QList<QList<QVariant>> overlays;
        QList<QList<QVariant>> books;
        bool ended = false;
    };
    const auto render = [&](const std::function<void(PageRenderer &)> &ask) {
        auto renderer = std::make_unique<PageRenderer>(data);
        QSignalSpy overlays(renderer.get(), &PageRenderer::prescriptionRendered);
        QSignalSpy books(renderer.get(), &PageRenderer::admissionRendered);
        ask(*renderer);
        const bool ended = QThreadPool::globalInstance()->waitForDone(30000);
        renderer.reset();
        return Announced { overlays, books, ended };
    };
    const QString a = data + QStringLiteral("a.vdfw");
    const QString b = data + QStringLiteral("b.vdfw");
    Announced announced = render([&](PageRenderer &renderer) {
        renderer.renderPrescriptionOverlay(a, QString(), QString(), true);
        renderer.renderAdmissionPage(QString(), a, 1, true, true);
    });
    QVERIFY(announced.ended);
    QCOMPARE(announced.overlays.size(), 1);
    QCOMPARE(announced.books.size(), 1);
    QCOMPARE(announced.books.at(0).at(1).toString(), QLatin1Char('/') + DataFiles::admissionBookImage(1));
    QVERIFY(renderOverlayInPlace(server, inkA));

    QVERIFY2(readOnly ? disk.makeReadOnly() : disk.fill(), qPrintable(disk.error()));
    QVERIFY(!renderOverlayInPlace(server, inkB));
    announced
        = render([&](PageRenderer &renderer) { renderer.renderAdmissionPage(QString(), b, 1, true, true); });
    QVERIFY(announced.ended);
    QCOMPARE(announced.books.size(), 1);
    QCOMPARE(announced.books.at(0).at(1).toString(), QString());
    announced = render(
        [&](PageRenderer &renderer) { renderer.renderPrescriptionOverlay(b, QString(), QString(), true); });
    QVERIFY(announced.ended);
    QCOMPARE(announced.overlays.size(), 0);
    // A page opened now opens (on a disk that is still full once the earlier overlay went).
    QVERIFY2(readOnly || disk.fill(), qPrintable(disk.error()));
    announced = render(
        [&](PageRenderer &renderer) { renderer.renderPrescriptionOverlay(b, QString(), QString(), false); });
    QVERIFY(announced.ended);
    QCOMPARE(announced.overlays.size(), 1);
    QCOMPARE(announced.overlays.at(0).at(0).toBool(), false);

    // What the folder holds is the earlier page's ink, whole, or nothing where it could go.
    QCOMPARE(QFileInfo::exists(overlay), readOnly);
    for (const QString &image : { overlay, book, server }) {
        if (image == overlay && !readOnly)
            continue;
        const QImage shown = load(image);
        QVERIFY2(!shown.isNull(), qPrintable(image));
        QVERIFY2(countInk(shown, around(px(200, 100)), Ink::Black) > 0, qPrintable(image));
        QCOMPARE(countInk(shown, around(px(200, 600)), Ink::Black), 0);
    }
    const QStringList pieces = QDir(data).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden);
    QVERIFY2(pieces.isEmpty(), qPrintable(pieces.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestInkRender)
#include "tst_inkrender.moc"
