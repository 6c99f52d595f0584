// Rendering a dense print page: parseInkPoints of 20,000 ink points over a form image,
// against QImage::save of a PNG with the same content, both measured in this run.
#include "inkrenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtMath>

#include <algorithm>
#include <cstdio>

namespace {

// Strokes of handwriting: short wavy runs, each point stored twice as the capture does.
QString denseInk(int points)
{
    QRandomGenerator random(20240601);
    QStringList elements;
    elements.reserve(points);
    while (elements.size() < points) {
        double x = 20 + random.bounded(660.0);
        double y = 20 + random.bounded(890.0);
        const int length = 10 + int(random.bounded(30));
        QString previous;
        for (int i = 0; i < length && elements.size() < points; ++i) {
            x += 1.5 + random.bounded(2.0);
            y += 3.0 * qSin(i / 2.0) + random.bounded(1.0);
            const QString point = QStringLiteral("%1 %2").arg(x, 0, 'g', 6).arg(y, 0, 'g', 6);
            if (!previous.isEmpty())
                elements << previous << point;
            previous = point;
        }
    }
    return elements.mid(0, points).join(QLatin1Char(','));
}

QImage formImage()
{
    // A paper form: white, ruled, boxed.
    QImage form(1404, 1872, QImage::Format_RGB32);
    form.fill(Qt::white);
    QPainter painter(&form);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    for (int y = 200; y < 1800; y += 48)
        painter.drawLine(60, y, 1344, y);
    painter.drawRect(40, 40, 1324, 1792);
    painter.drawText(QRect(80, 80, 800, 60), QStringLiteral("PHYSICIAN'S ORDERS"));
    return form;
}

double medianMs(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir dir;
    const QString formPath = dir.filePath(QStringLiteral("form.png"));
    formImage().save(formPath, "PNG");
    const QString ink = denseInk(20000);
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const QString baseline = dir.filePath(QStringLiteral("baseline.png"));

    const int runs = 7;
    parseInkPoints(out, ink, formPath, QStringLiteral("B12/P4"), QJsonArray(), QJsonObject()); // warm up
    QList<double> render, save;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        parseInkPoints(out, ink, formPath, QStringLiteral("B12/P4"), QJsonArray(), QJsonObject());
        render << timer.nsecsElapsed() / 1e6;

        // The same content, written by QImage::save alone.
        const QImage same(out);
        timer.restart();
        same.save(baseline, "PNG");
        save << timer.nsecsElapsed() / 1e6;
    }
    const double r = medianMs(render);
    const double s = medianMs(save);
    std::printf("parseInkPoints (20000 points over a form): %.1f ms\n", r);
    std::printf("QImage::save of the same page:             %.1f ms\n", s);
    std::printf("ratio: %.2f (target at most 1.5)\n", r / s);
    return 0;
}
