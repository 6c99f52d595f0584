// Rendering a dense print page: parseInkPoints of 20,000 ink points over a form image, in
// interleaved pairs against the bare image work it cannot avoid:
//   first render (the form not decoded yet): against decoding the same form and saving the
//   rendered page as PNG; two copies of the form take turns, so every render finds the other
//   one kept and decodes its form anew;
//   re-render (the form kept from the render before): against QImage::save of the same page.
// Meant to run pinned to one CPU (taskset -c N), where no other core decodes the form
// meanwhile; the number of CPUs the run may use is printed. Costs are the process's CPU time.
// Target: at most 1.35x for both. The run also checks that both halves wrote the same image
// (pixel format, size, pixels and file size), so the ratio compares like with like. The very
// first render of a process also pays for starting the thread pool and for memory the process
// touches for the first time: fresh processes, started in turns, measure it against a fresh
// process's first decoding of the form and saving of the page.
#include "inkrenderer.h"
#include "pairedratio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtMath>

#include <cstdio>

#include <sched.h>
#include <time.h>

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

// CPU time of the whole process (every thread, user and system), in milliseconds: on one CPU
// the time a render takes, without the waits that other programs on the machine cause.
double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Unfinished when no page was written (the render truncates the file before it draws).
double renderMs(const QString &out, const QString &ink, const QString &formPath)
{
    const double start = cpuMs();
    parseInkPoints(out, ink, formPath, QStringLiteral("B12/P4"), QJsonArray(), QJsonObject());
    const double spent = cpuMs() - start;
    return QFileInfo(out).size() > 0 ? spent : Bench::Unfinished;
}

// Decoding the form and saving the page: what a first render cannot do without.
double decodeAndSaveMs(const QString &formPath, const QImage &image, const QString &path)
{
    const double start = cpuMs();
    const QImage form(formPath);
    image.save(path, "PNG");
    const double spent = cpuMs() - start;
    return form.isNull() ? Bench::Unfinished : spent;
}

double saveMs(const QImage &image, const QString &path)
{
    const double start = cpuMs();
    const bool saved = image.save(path, "PNG");
    const double spent = cpuMs() - start;
    return saved ? spent : Bench::Unfinished;
}

} // namespace

// A fresh process's first render, or its first decoding of the form and saving of the page:
// "bench_render --first <render|decode-and-save> <folder>" prints the CPU time in ms. Both set
// up alike (the ink made, the page read) before the one measured step.
int firstInProcess(const QString &what, const QString &folder)
{
    const QDir dir(folder);
    const QString ink = denseInk(20000);
    const QImage same(dir.filePath(QStringLiteral("page.png")));
    const double spent = what == QLatin1String("render")
        ? renderMs(
            dir.filePath(QStringLiteral("cold-page.png")), ink, dir.filePath(QStringLiteral("form.png")))
        : decodeAndSaveMs(dir.filePath(QStringLiteral("form.png")), same,
            dir.filePath(QStringLiteral("cold-baseline.png")));
    std::printf("%.3f\n", spent);
    return Bench::finished(spent) ? 0 : 1;
}

double firstInChild(const QString &what, const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--first"), what, folder });
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return Bench::Unfinished;
    bool ok = false;
    const double spent = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? spent : Bench::Unfinished;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--first"))
        return firstInProcess(arguments.at(2), arguments.at(3));
    QTemporaryDir dir;
    const QString formPath = dir.filePath(QStringLiteral("form.png"));
    formImage().save(formPath, "PNG");
    const QString ink = denseInk(20000);
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const QString baseline = dir.filePath(QStringLiteral("baseline.png"));

    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
    std::printf("render: 20000 ink points over a form, CPUs usable by this run: %d%s\n", usable,
        usable == 1 ? "" : " (run it pinned: taskset -c N)");

    // The first render of a page decodes its form; later renders of the page reuse it.
    const double firstMs = renderMs(out, ink, formPath);
    if (!Bench::finished(firstMs)) {
        std::printf("first render of the page: FAIL: no page written\n");
        return 1;
    }
    std::printf("first render of the page: %.1f ms\n", firstMs);
    const QImage same(out); // the same content, written by QImage::save alone
    const QString otherForm = dir.filePath(QStringLiteral("form-copy.png"));
    QFile::copy(formPath, otherForm);
    int turn = 0;
    const Bench::PairedRatio first = Bench::measurePairs(
        7, [&] { return decodeAndSaveMs(formPath, same, baseline); },
        [&] { return renderMs(out, ink, ++turn % 2 ? otherForm : formPath); });
    const bool firstMet
        = first.report("first render: parseInkPoints vs decoding the form and QImage::save", "ms CPU", 1.35);
    const Bench::PairedRatio cold = Bench::measurePairs(
        7, [&] { return firstInChild(QStringLiteral("decode-and-save"), dir.path()); },
        [&] { return firstInChild(QStringLiteral("render"), dir.path()); });
    const bool coldMet = cold.report(
        "first render of a new process vs its first decoding of the form and QImage::save", "ms CPU", 1.35);
    renderMs(out, ink, formPath); // keeps formPath's form for the re-renders
    const Bench::PairedRatio result = Bench::measurePairs(
        7, [&] { return saveMs(same, baseline); }, [&] { return renderMs(out, ink, formPath); });
    // Both halves encode the same pixels: same format and size, the same file.
    const QImage written(out);
    const bool identical = written == same && written.format() == same.format()
        && QFileInfo(out).size() == QFileInfo(baseline).size();
    std::printf("page: format %d, %d x %d, %lld bytes; baseline: format %d, %d x %d, %lld bytes%s\n",
        int(written.format()), written.width(), written.height(), QFileInfo(out).size(), int(same.format()),
        same.width(), same.height(), QFileInfo(baseline).size(), identical ? "" : " (NOT THE SAME IMAGE)");
    const bool met
        = result.report("re-render: parseInkPoints vs QImage::save of the same page", "ms CPU", 1.35);
    return met && firstMet && coldMet && identical ? 0 : 1;
}
