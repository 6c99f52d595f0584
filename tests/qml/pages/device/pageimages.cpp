// Writes page images for the print-queue tests, reached from QML as the singleton PageImages
// (module "DevicePageFiles" 1.0): a white 1404 x 1872 form with ruled lines and a pen stroke,
// like a rendered order page in the print queue.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QQmlEngine>

namespace {

class PageImages : public QObject
{
    Q_OBJECT
public:
    // Writes the page to path, making its folders; true when written. `seed` moves the stroke,
    // so the pages of one test differ.
    Q_INVOKABLE bool writePage(const QString &path, int seed) const
    {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QImage image(1404, 1872, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 6));
        painter.drawRect(60, 60, 1284, 1752);
        painter.setPen(QPen(Qt::gray, 3));
        for (int y = 300; y < 1800; y += 120)
            painter.drawLine(100, y, 1304, y);
        QPainterPath stroke(QPointF(200, 400 + 60 * seed));
        for (int x = 260; x < 1200; x += 120)
            stroke.quadTo(QPointF(x, 340 + 60 * seed), QPointF(x + 60, 420 + 60 * seed));
        painter.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(stroke);
        painter.end();
        return image.save(path, "PNG");
    }
};

void registerPageImages()
{
    qmlRegisterSingletonType<PageImages>("DevicePageFiles", 1, 0, "PageImages",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new PageImages; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerPageImages)

#include "pageimages.moc"
