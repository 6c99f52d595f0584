#include "formimages.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace FormImages {

namespace {

constexpr int kWidth = 1404;
constexpr int kHeight = 1872;

// Page units (720 x 932, the unit of the printed fields and the ink) to pixels.
QPointF px(double x, double y)
{
    return { x * kWidth / 720.0, y * kHeight / 932.0 };
}

void label(QPainter &painter, double x, double y, const QString &text)
{
    painter.drawText(px(x, y), text);
}

} // namespace

QByteArray draw(const QString &versionCode, const QString &title, const QString &facilityName)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    const QColor rule(150, 170, 200);

    QFont heading;
    heading.setPixelSize(40);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(ink);
    // Title and facility on the left: the tablet shows a page's address at the top centre.
    painter.drawText(QRectF(px(30, 22), px(690, 60)), Qt::AlignLeft | Qt::AlignVCenter, title);

    QFont small;
    small.setPixelSize(22);
    painter.setFont(small);
    painter.drawText(QRectF(px(30, 56), px(690, 76)), Qt::AlignLeft | Qt::AlignVCenter, facilityName);

    // The resident block: the labels stand left of where the form's fields are printed.
    painter.setPen(QPen(ink, 2));
    painter.drawRect(QRectF(px(30, 82), px(690, 168)));
    painter.setFont(small);
    label(painter, 40, 101, QStringLiteral("Resident:"));
    label(painter, 500, 101, QStringLiteral("Room:"));
    label(painter, 40, 129, QStringLiteral("Born:"));
    label(painter, 370, 129, QStringLiteral("Unit:"));
    label(painter, 40, 157, QStringLiteral("Allergies:"));

    // Ruled lines for the orders, numbered on a prescription form, with boxes on admission forms.
    const bool prescription = versionCode.startsWith(QLatin1String("RX"));
    painter.setPen(QPen(rule, 1.5));
    int number = 1;
    for (double y = 222; y <= 800; y += 38, ++number) {
        painter.drawLine(px(30, y), px(690, y));
        if (prescription) {
            painter.setPen(QPen(rule.darker(130), 1));
            label(painter, 34, y - 8, QString::number(number));
            painter.setPen(QPen(rule, 1.5));
        } else {
            painter.drawRect(QRectF(px(36, y - 22), px(50, y - 8)));
        }
    }
    painter.setPen(QPen(rule, 1.5));
    painter.drawLine(px(60, 200), px(60, 800));

    // Signature and date.
    painter.setPen(QPen(ink, 2));
    painter.drawLine(px(440, 870), px(690, 870));
    painter.drawLine(px(30, 870), px(250, 870));
    painter.setFont(small);
    label(painter, 440, 892, QStringLiteral("Signature"));
    label(painter, 30, 892, QStringLiteral("Date / time"));
    label(painter, 600, 920, versionCode);
    painter.end();
    return pngBytes(image);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace FormImages
