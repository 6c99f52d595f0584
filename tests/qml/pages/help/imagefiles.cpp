// Writes small PNG files for the help page tests, reached from QML as the singleton
// ImageFiles (module "PageTestFiles" 1.0).
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QQmlEngine>

namespace {

class ImageFiles : public QObject
{
    Q_OBJECT
public:
    // Writes a grey image of the given size to path, making its folders; true when written.
    Q_INVOKABLE bool writePng(const QString &path, int width, int height) const
    {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(QColor(Qt::gray));
        return image.save(path, "PNG");
    }
};

void registerImageFiles()
{
    qmlRegisterSingletonType<ImageFiles>("PageTestFiles", 1, 0, "ImageFiles",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new ImageFiles; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerImageFiles)

#include "imagefiles.moc"
