// The grey thumbnail item of the print queue: what it loads, when, what it logs and paints.
#include "grayscalledimage.h"
#include "logcapture.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestGrayScalledImage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A panel-sized page: left half white, right half black.
    QString writePage(const QString &name, const char *format = "PNG")
    {
        QImage page(1404, 1872, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).fillRect(702, 0, 702, 1872, Qt::black);
        const QString path = m_dir.filePath(name);
        page.save(path, format);
        return path;
    }

    // Sets the source and waits until its thumbnail is in place (decoded off this thread).
    static bool showSource(GrayScalledImage &item, const QString &source)
    {
        QSignalSpy shown(&item, &GrayScalledImage::thumbnailChanged);
        item.setSource(source);
        return shown.wait(10000);
    }

    static QImage paintOnto(GrayScalledImage &item, QColor background)
    {
        QImage canvas(600, 800, QImage::Format_RGB32);
        canvas.fill(background);
        QPainter painter(&canvas);
        item.paint(&painter);
        return canvas;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void newItemHasNothingToShow()
    {
        GrayScalledImage item;
        QVERIFY(item.image().isNull());
        QCOMPARE(paintOnto(item, Qt::blue).pixelColor(0, 0), QColor(Qt::blue));
    }

    void loadsAScaledGreyThumbnail_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("path") << writePage(QStringLiteral("page.png"));
        QTest::newRow("file url")
            << QUrl::fromLocalFile(writePage(QStringLiteral("page.jpg"), "JPG")).toString();
    }

    void loadsAScaledGreyThumbnail()
    {
        QFETCH(QString, source);
        GrayScalledImage item;
        QVERIFY(showSource(item, source));
        const QImage &image = item.image();
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        QCOMPARE(image.size(), QSize(GrayScalledImage::ThumbnailWidth, GrayScalledImage::ThumbnailHeight));
        QVERIFY(qGray(image.pixel(10, 10)) > 240);
        QVERIFY(qGray(image.pixel(460, 10)) < 15);

        // Painted unscaled at the top-left corner; nothing beyond the thumbnail.
        const QImage canvas = paintOnto(item, Qt::blue);
        QVERIFY(qGray(canvas.pixel(10, 720)) > 240);
        QVERIFY(qGray(canvas.pixel(460, 720)) < 15);
        QCOMPARE(canvas.pixelColor(500, 10), QColor(Qt::blue));
        QCOMPARE(canvas.pixelColor(10, 760), QColor(Qt::blue));
    }

    void loadsOncePerSourceAndLogsBothSteps()
    {
        const QString first = writePage(QStringLiteral("first.png"));
        const QString second = writePage(QStringLiteral("second.png"));
        LogCapture log;
        GrayScalledImage item;
        item.setSize(QSizeF(300, 400));
        QSignalSpy changed(&item, &GrayScalledImage::sourceChanged);
        QVERIFY(showSource(item, first));
        item.setSource(first);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original= true 300 400")), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success updated= true 467 725")), 1);
        QVERIFY(showSource(item, second));
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original=")), 2);

        // An empty source loads nothing and keeps the thumbnail.
        item.setSource(QString());
        QCOMPARE(changed.count(), 3);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original=")), 2);
        QVERIFY(!item.image().isNull());
    }

    // The page is decoded off the GUI thread: setting a source returns before its thumbnail is
    // there. Of two sources set in a row only the newest shows, whichever decodes first.
    void decodesOffTheGuiThreadAndShowsTheNewestSource()
    {
        const QString first = writePage(QStringLiteral("older.png"));
        LogCapture log;
        GrayScalledImage item;
        QSignalSpy shown(&item, &GrayScalledImage::thumbnailChanged);
        item.setSource(first);
        QVERIFY(item.image().isNull());
        item.setSource(m_dir.filePath(QStringLiteral("missing.png")));
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.count(), 1);
        QVERIFY(item.image().isNull());
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original= true")), 0);

        // The same again the other way round: the good page is the newest.
        item.setSource(m_dir.filePath(QStringLiteral("missing.png")) + QStringLiteral(".again"));
        item.setSource(first);
        QVERIFY(shown.wait(10000));
        QCOMPARE(shown.count(), 2);
        QCOMPARE(
            item.image().size(), QSize(GrayScalledImage::ThumbnailWidth, GrayScalledImage::ThumbnailHeight));
    }

    // A file that cannot be read leaves nothing painted, also after an earlier good page.
    void unreadableFilePaintsNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.png"));
        const QString garbage = m_dir.filePath(QStringLiteral("garbage.png"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        QTest::newRow("not an image") << garbage;
    }

    void unreadableFilePaintsNothing()
    {
        QFETCH(QString, source);
        LogCapture log;
        GrayScalledImage item;
        QVERIFY(showSource(item, writePage(QStringLiteral("good.png"))));
        QVERIFY(showSource(item, source));
        QVERIFY(item.image().isNull());
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original= false")), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success updated= false 0 0")), 1);
        QCOMPARE(paintOnto(item, Qt::blue).pixelColor(10, 10), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestGrayScalledImage)
#include "tst_grayscalledimage.moc"
