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
        item.setSource(source);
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
        item.setSource(first);
        item.setSource(first);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original= true 300 400")), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success updated= true 467 725")), 1);
        item.setSource(second);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original=")), 2);

        // An empty source loads nothing and keeps the thumbnail.
        item.setSource(QString());
        QCOMPARE(changed.count(), 3);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original=")), 2);
        QVERIFY(!item.image().isNull());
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
        item.setSource(writePage(QStringLiteral("good.png")));
        item.setSource(source);
        QVERIFY(item.image().isNull());
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success original= false")), 1);
        QCOMPARE(
            log.count(QtInfoMsg, QStringLiteral("GrayScalledImage::load success updated= false 0 0")), 1);
        QCOMPARE(paintOnto(item, Qt::blue).pixelColor(10, 10), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestGrayScalledImage)
#include "tst_grayscalledimage.moc"
