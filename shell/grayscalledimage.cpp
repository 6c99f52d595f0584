#include "grayscalledimage.h"

#include <QDebug>
#include <QPainter>
#include <QUrl>

namespace {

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
    , m_decoder(QSize(ThumbnailWidth, ThumbnailHeight))
{
    // Empty until a source is loaded.
    connect(this, &GrayScalledImage::sourceChanged, this, &GrayScalledImage::load);
    connect(&m_decoder, &ThumbnailDecoder::decoded, this,
        [this](const QString &, const QImage &thumbnail, bool loaded) { show(thumbnail, loaded); });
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
    m_decoder.decode(imagePath(m_source));
}

void GrayScalledImage::show(const QImage &thumbnail, bool loaded)
{
    // A file that cannot be read leaves nothing to show: the thumbnail is emptied.
    qInfo() << "GrayScalledImage::load success original=" << loaded << width() << height();
    m_image = thumbnail;
    qInfo() << "GrayScalledImage::load success updated=" << loaded << m_image.width() << m_image.height();
    update();
    emit thumbnailChanged();
}

void GrayScalledImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->drawImage(QPointF(0, 0), m_image);
}
