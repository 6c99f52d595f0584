#include "grayscalledimage.h"

#include <QDebug>
#include <QPainter>
#include <QUrl>

namespace {

constexpr int PanelWidth = 1404;
constexpr int PanelHeight = 1872;

// A plain path, or a file or resource URL turned into the path QImage reads.
QString imagePath(const QString &source)
{
    const QUrl url(source);
    if (url.scheme() == QLatin1String("file"))
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return source;
}

} // namespace

GrayScalledImage::GrayScalledImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    QImage placeholder(PanelWidth, PanelHeight, QImage::Format_RGB32);
    placeholder.fill(Qt::red);
    // A new item has no size yet, so this is empty until a source is loaded.
    const QSize size = QSizeF(width(), height()).toSize();
    if (!size.isEmpty())
        m_image = placeholder.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_Grayscale8);
    connect(this, &GrayScalledImage::sourceChanged, this, &GrayScalledImage::load);
}

void GrayScalledImage::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
}

void GrayScalledImage::load()
{
    if (m_source.isEmpty())
        return;
    // A file that cannot be read leaves nothing to show: the thumbnail is emptied rather than
    // scaled from an unfilled picture.
    QImage picture;
    const bool loaded = picture.load(imagePath(m_source));
    qInfo() << "GrayScalledImage::load success original=" << loaded << width() << height();
    if (loaded)
        m_image
            = picture.scaled(ThumbnailWidth, ThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_Grayscale8);
    else
        m_image = QImage();
    qInfo() << "GrayScalledImage::load success updated=" << loaded << m_image.width() << m_image.height();
    update();
}

void GrayScalledImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->drawImage(QPointF(0, 0), m_image);
}
