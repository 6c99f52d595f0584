#include "thumbnaildecoder.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent>

namespace {

// The file decoded straight at the thumbnail's size where its format can (JPEG), else decoded
// and scaled down smoothly; then made grey.
QImage greyThumbnail(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setScaledSize(size);
    const QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
    const QImage scaled = picture.size() == size
        ? picture
        : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

ThumbnailDecoder::ThumbnailDecoder(const QSize &size, QObject *parent)
    : QObject(parent)
    , m_size(size)
{
}

void ThumbnailDecoder::decode(const QString &path)
{
    const quint64 request = ++m_newest;
    // The watcher goes with this object: a decoder destroyed meanwhile hears nothing.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request, path] {
        const QImage thumbnail = watcher->result();
        watcher->deleteLater();
        if (request == m_newest)
            emit decoded(path, thumbnail, !thumbnail.isNull());
    });
    watcher->setFuture(QtConcurrent::run(greyThumbnail, path, m_size));
}
