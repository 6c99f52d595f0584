#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

// Decodes image files into 8-bit grey thumbnails of one fixed size on the global thread pool,
// never on the caller's thread. decoded() comes back on the owner's thread for the newest
// request only: an answer to an older one that arrives later is dropped.
class ThumbnailDecoder : public QObject
{
    Q_OBJECT

public:
    explicit ThumbnailDecoder(const QSize &size, QObject *parent = nullptr);

    void decode(const QString &path);

signals:
    // loaded is false for a file that cannot be read as an image; the thumbnail is then null.
    void decoded(const QString &path, const QImage &thumbnail, bool loaded);

private:
    QSize m_size;
    quint64 m_newest = 0;
};
