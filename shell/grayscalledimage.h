#pragma once

#include "thumbnaildecoder.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

class QPainter;

// Shows an image file scaled down to a fixed thumbnail size in 8-bit grey (the pages of the
// print queue). The file is decoded off the GUI thread (ThumbnailDecoder); thumbnailChanged()
// tells that the thumbnail of the newest source is in place. QML type "GrayScalledImage" 1.0 of
// the module of the same name.
class GrayScalledImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)

public:
    static constexpr int ThumbnailWidth = 467;
    static constexpr int ThumbnailHeight = 725;

    explicit GrayScalledImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    const QImage &image() const { return m_image; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void thumbnailChanged();

private:
    void load();
    void show(const QImage &thumbnail, bool loaded);

    QString m_source;
    QImage m_image;
    ThumbnailDecoder m_decoder;
};
