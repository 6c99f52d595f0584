#include "inkrenderer.h"

#include "orderfiles.h"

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
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Draws each stroke as one round-joined polyline.
void drawInk(QImage *target, const InkPath &path, const QColor &color)
{
    QPainter painter(target);
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &line : path.lines()) {
        if (line.size() > 1)
            painter.drawPolyline(line);
    }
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

// Which file a path names and in what state: a form is decoded again once any of these differ.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};

    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

bool fileStamp(const QString &path, FileStamp *stamp)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    stamp->device = status.st_dev;
    stamp->inode = status.st_ino;
    stamp->size = status.st_size;
    stamp->modified = status.st_mtim;
    return true;
}

// The form decoded last, kept for the next render on the same form: a page is rendered
// again for every print of it, and decoding the form is the larger part of a render after
// the PNG encoding. One form only, so the memory held stays that of one page.
//
// A form's first render draws on the image it decoded, as nothing else needs that form yet:
// keeping it untouched would mean copying all of it first, which in a new process is memory
// touched for the first time and costs more than the render's drawing. The form is only noted
// then; the next render of it decodes it again and keeps it.
class FormCache
{
public:
    struct Entry
    {
        bool seen = false; // the form was rendered before, unchanged since
        QImage canvas; // as decoded, when kept
    };

    Entry find(const QString &path, const FileStamp &stamp)
    {
        QMutexLocker locker(&m_mutex);
        if (path != m_path || !(stamp == m_stamp))
            return Entry();
        return Entry { true, m_canvas };
    }

    // Keeps canvas for the form at path; a null canvas only notes that the form was rendered.
    void keep(const QString &path, const FileStamp &stamp, const QImage &canvas)
    {
        QMutexLocker locker(&m_mutex);
        m_path = path;
        m_stamp = stamp;
        m_canvas = canvas;
    }

private:
    QMutex m_mutex;
    QString m_path;
    FileStamp m_stamp;
    QImage m_canvas;
};

FormCache &formCache()
{
    static FormCache cache;
    return cache;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void zeroUpperAvx()
{
    _mm256_zeroupper();
}
#endif

// The painter's vector code may leave the upper halves of the AVX registers in use. The PNG
// encoder (zlib, libpng) is SSE code, which on such processors runs about a fifth slower until
// they are cleared: one instruction before the encoding saves that.
void clearUpperVectorHalves()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpperAvx();
#endif
}

} // namespace

QMutex &renderOutputLock(const QString &outPath)
{
    static std::array<QMutex, 31> locks;
    const QString key = QDir::cleanPath(QFileInfo(outPath).absoluteFilePath());
    return locks[qHash(key) % locks.size()];
}

bool parseInkPoints(const QString &outPath, const QString &inkPoints, const QString &background,
    const QString &sideText, const QJsonArray &fieldsData, const QJsonObject &metaData)
{
    // The form image is taken from the cache, or decoded on another pool thread while the
    // ink is parsed here. The ink is then drawn straight onto the form (or a transparent
    // page): it is opaque and drawn without antialiasing.
    FileStamp stamp;
    const bool stamped = !background.isEmpty() && fileStamp(background, &stamp);
    const FormCache::Entry cached = stamped ? formCache().find(background, stamp) : FormCache::Entry();
    QImage canvas = cached.canvas;
    // The decoded form is handed over through a holder of its own: a future's result would
    // stay shared with the task until the pool deletes it, and drawing would copy it all.
    const auto decoded = std::make_shared<QImage>();
    QFuture<void> form;
    if (!background.isEmpty() && canvas.isNull())
        form = QtConcurrent::run([background, decoded]() { *decoded = makeCanvas(background); });

    qInfo() << "start parsing ink points";
    bool drawn = false;
    const InkPath path = buildInkPath(inkPoints, &drawn);
    qInfo() << "finsih parsing ink points";
    qInfo() << "start creating ink image";

    if (background.isEmpty()) {
        canvas = QImage(kPageImageWidth, kPageImageHeight, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
    } else if (canvas.isNull()) {
        form.waitForFinished();
        canvas.swap(*decoded);
        if (stamped && !canvas.isNull())
            formCache().keep(background, stamp, cached.seen ? canvas : QImage());
    }
    // Drawing detaches the canvas from the cache's copy, which stays as decoded.
    if (drawn && !canvas.isNull()) {
        qInfo() << "start draw process";
        drawInk(&canvas, path, background.isEmpty() ? QColor(Qt::black) : QColor(Qt::blue));
        qInfo() << "end draw process";
    }

    QMutexLocker outputLocker(&renderOutputLock(outPath));
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || canvas.isNull())
        return false;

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

    clearUpperVectorHalves();
    const bool saved = canvas.save(&out, "PNG") && out.flush();
    out.close();
    qInfo() << "end creating ink image";
    return saved && out.error() == QFileDevice::NoError;
}

bool placeRender(bool written, const QString &temp, const QString &path)
{
    if (written && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    QFile::remove(temp);
    return false;
}

bool renderOverlayInPlace(const QString &path, const QString &inkPoints)
{
    // Renders of one image that run at the same time each have a file of their own.
    static std::atomic<quint64> renders { 0 };
    const QString temp = path + QStringLiteral(".in%1").arg(++renders) + OrderFiles::tempSuffix();
    const bool written = parseInkPoints(temp, inkPoints, QString(), QString(), QJsonArray(), QJsonObject());
    QMutexLocker locker(&renderOutputLock(path));
    return placeRender(written, temp, path);
}
