#include "inkrenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLineF>
#include <QMutexLocker>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QVector>
#include <QtConcurrent>
#include <QtDebug>

#include <array>
#include <cmath>

// Outside any namespace: the resource's init function is a global symbol.
static void initOrderFonts()
{
    Q_INIT_RESOURCE(orderfonts);
}

namespace {

// Pen states of the stroke rule; the values are those of the tablet events.
constexpr int kPress = 92;
constexpr int kMove = 87;
constexpr int kRelease = 93;

// Page units (720 x 932) to pixels; single-precision constants on purpose, they are part
// of the file format's geometry.
constexpr float kScaleX = 1.95f;
constexpr float kScaleY = 1872.0f / 932.0f;

// A jump longer than this (page units) between consecutive points starts a new stroke.
constexpr double kMaxSegment = 100.0;

struct InkElement
{
    bool valid = false;
    QPointF point;
};

// Far beyond the page (720 x 932), and small enough that the pixel coordinates of the page's
// strokes and of the rectangle they cover stay within int.
constexpr float kMaxCoordinate = 100000.0f;

// A field that is not a number (NaN included) counts as 0; an infinite or huge one is held
// at kMaxCoordinate, off the page.
float coordinate(const QStringRef &text)
{
    const float value = text.toFloat();
    if (std::isnan(value))
        return 0.0f;
    return qBound(-kMaxCoordinate, value, kMaxCoordinate);
}

InkElement parseElement(const QStringRef &text)
{
    InkElement element;
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0 || text.indexOf(QLatin1Char(' '), blank + 1) >= 0)
        return element;
    element.valid = true;
    element.point = QPointF(double(coordinate(text.left(blank))), double(coordinate(text.mid(blank + 1))));
    return element;
}

// The strokes of a page as polylines in pixels; each move starts a new one and each line
// extends the last (a line with nothing before it starts at the origin).
class InkPath
{
public:
    void moveTo(const QPointF &p) { m_lines.append(QPolygonF(QVector<QPointF> { p })); }
    void lineTo(const QPointF &p)
    {
        if (m_lines.isEmpty())
            moveTo(QPointF(0, 0));
        m_lines.last().append(p);
    }
    const QVector<QPolygonF> &lines() const { return m_lines; }

private:
    QVector<QPolygonF> m_lines;
};

// Builds the strokes. Inside a stroke every point is stored twice (segment end points),
// so a point equal to neither neighbour ends its stroke.
InkPath buildInkPath(const QString &inkPoints, bool *drawn)
{
    InkPath path;
    *drawn = false;
    if (inkPoints.isEmpty())
        return path;
    const QVector<QStringRef> parts = inkPoints.splitRef(QLatin1Char(','));
    const int n = parts.size();
    qInfo() << "points count:" << n;
    QVector<InkElement> elements(n);
    for (int i = 0; i < n; ++i)
        elements[i] = parseElement(parts.at(i));

    int state = kRelease;
    for (int i = 0; i < n; ++i) {
        const InkElement &element = elements.at(i);
        if (!element.valid)
            continue;
        const QPointF cur = element.point;
        const QPointF prev = (i > 0 && elements.at(i - 1).valid) ? elements.at(i - 1).point : QPointF(0, 0);
        const QPointF next
            = (i + 1 < n && elements.at(i + 1).valid) ? elements.at(i + 1).point : QPointF(0, 0);
        if (cur == QPointF(0, 0) && i <= 1)
            continue;

        bool endsStroke = false;
        if (state == kRelease) {
            state = kPress;
        } else if (state == kPress) {
            state = kMove;
            // The second point of a stroke normally repeats in the next element. When it
            // does not, the stroke was a single segment (a dot or a tick) and ends here;
            // otherwise the next stroke's first point would be joined to it by a line.
            endsStroke = cur != next;
        } else if (cur != prev && cur != next) {
            state = kRelease;
        }

        const double distance = QLineF(prev, cur).length();
        const QPointF scaled(double(float(cur.x()) * kScaleX), double(float(cur.y()) * kScaleY));
        if (i == n - 1) {
            state = kRelease;
            path.lineTo(scaled);
        } else if (distance > kMaxSegment) {
            path.moveTo(scaled);
            state = kPress;
        } else if (state == kPress) {
            path.moveTo(scaled);
        } else {
            path.lineTo(scaled);
            if (endsStroke)
                state = kRelease;
        }
        *drawn = true;
    }
    return path;
}

void ensureRubikRegistered()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker locker(&mutex);
    if (done)
        return;
    done = true;
    initOrderFonts();
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/orders/fonts/Rubik_400Regular.ttf")) < 0)
        qWarning() << "the font Rubik could not be registered";
}

// Draws the strokes and returns the rectangle they cover. Round-capped segments drawn one
// by one cover exactly the round-joined polylines, and without antialiasing that is much
// faster than stroking each polyline as one outline.
QRect drawInk(QImage *target, const InkPath &path, const QColor &color)
{
    QVector<QLineF> segments;
    QRectF bounds;
    for (const QPolygonF &line : path.lines()) {
        for (int i = 1; i < line.size(); ++i)
            segments.append(QLineF(line.at(i - 1), line.at(i)));
        if (line.size() > 1)
            bounds |= line.boundingRect();
    }
    QPainter painter(target);
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLines(segments);
    return bounds.toAlignedRect().adjusted(-3, -3, 3, 3).intersected(target->rect());
}

int intField(const QJsonObject &field, const QString &key)
{
    // Values are decimal integers held as JSON strings; any other type counts as 0.
    return field.value(key).toString().toInt();
}

// A field position in page units (720 x 932) as pixels; positions far off the page are held
// just beyond its edge, so the arithmetic stays within int.
int fieldPixel(const QJsonObject &field, const QString &key, int pixels, int units)
{
    const qint64 pixel = qint64(intField(field, key)) * pixels / units;
    return int(qBound(qint64(-pixels), pixel, qint64(pixels)));
}

QFont rubik(int pointSize)
{
    QFont font(QStringLiteral("Rubik"));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    else
        font.setPointSizeF(0.01); // a zero size: nothing legible, as the form asked
    return font;
}

// The form scaled to the panel, in a format that shows blue ink; null when it cannot be read.
QImage makeCanvas(const QString &background)
{
    const QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
    QImage form(background);
    if (form.isNull())
        return QImage();
    if (form.size() != blank.size())
        form = form.scaled(kPageImageWidth, kPageImageHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Palette and greyscale forms would turn blue ink grey: paint on a true-colour copy.
    const QImage::Format format
        = form.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (form.format() != format)
        form = form.convertToFormat(format);
    // Text sizes are in points: measure them against the same resolution as a blank page,
    // whatever resolution the form image file declares.
    form.setDotsPerMeterX(blank.dotsPerMeterX());
    form.setDotsPerMeterY(blank.dotsPerMeterY());
    return form;
}

} // namespace

QMutex &renderOutputLock(const QString &outPath)
{
    static std::array<QMutex, 31> locks;
    const QString key = QDir::cleanPath(QFileInfo(outPath).absoluteFilePath());
    return locks[qHash(key) % locks.size()];
}

void parseInkPoints(const QString &outPath, const QString &inkPoints, const QString &background,
    const QString &sideText, const QJsonArray &fieldsData, const QJsonObject &metaData)
{
    // The form image is decoded on another pool thread while the ink is parsed and drawn
    // here on a layer of its own; the opaque ink is then laid over the form unchanged.
    QFuture<QImage> form;
    if (!background.isEmpty())
        form = QtConcurrent::run([background]() { return makeCanvas(background); });

    qInfo() << "start parsing ink points";
    bool drawn = false;
    const InkPath path = buildInkPath(inkPoints, &drawn);
    qInfo() << "finsih parsing ink points";
    qInfo() << "start creating ink image";

    QImage ink(kPageImageWidth, kPageImageHeight, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    QRect inkRect;
    if (drawn) {
        qInfo() << "start draw process";
        inkRect = drawInk(&ink, path, background.isEmpty() ? QColor(Qt::black) : QColor(Qt::blue));
        qInfo() << "end draw process";
    }
    QImage canvas = background.isEmpty() ? ink : form.result();
    form = QFuture<QImage>(); // the canvas is now the only owner of the form: no copy on painting

    QMutexLocker outputLocker(&renderOutputLock(outPath));
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || canvas.isNull())
        return;
    if (!background.isEmpty() && !inkRect.isEmpty()) {
        QPainter painter(&canvas);
        painter.drawImage(inkRect, ink, inkRect);
    }

    const bool hasFields = !fieldsData.isEmpty() && !metaData.isEmpty();
    if (hasFields || !sideText.isEmpty()) {
        ensureRubikRegistered();
        QPainter painter(&canvas);
        if (hasFields) {
            for (const QJsonValue &value : fieldsData) {
                const QJsonObject field = value.toObject();
                painter.setFont(rubik(intField(field, QStringLiteral("font_size"))));
                const int left = fieldPixel(field, QStringLiteral("paper_field_left"), kPageImageWidth, 720);
                const int top = fieldPixel(field, QStringLiteral("paper_field_top"), kPageImageHeight, 932);
                const QString text
                    = metaData.value(field.value(QStringLiteral("paper_field_name")).toString()).toString();
                painter.drawText(QRect(left, top, kPageImageWidth, 100), Qt::TextWordWrap, text);
            }
        }
        if (!sideText.isEmpty()) {
            painter.translate(1350, 1650);
            painter.rotate(-90);
            painter.setFont(rubik(11));
            painter.drawText(QRect(0, 0, 600, 600), Qt::TextWordWrap, sideText);
        }
    }

    canvas.save(&out, "PNG");
    out.close();
    qInfo() << "end creating ink image";
}
