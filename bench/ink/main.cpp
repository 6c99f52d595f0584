// Cost of a pen stroke in the main window as the program handles it: the moves come paced as
// the digitizer delivers them (one every 5 ms, a stroke over many 20 ms refresh windows); each
// move is relayed to the D-Bus input service (a private bus, with a listener on it), mapped,
// handed to the order manager, which appends the segment to the open page's working ink file,
// and the ink is painted into the frame buffer once per refresh window. The baseline, in the
// same run and at the same pace, paints each segment straight into an image with QPainter
// and appends the bytes the program writes for that move (learnt from one stroke before the
// measuring; none for a move too close to the last point) to a file with write(2); at the end
// both files must hold the same strokes byte for byte. The cost of a move is the time from its
// delivery until the event loop has nothing more to do for it, and the GUI thread's CPU time
// in that span; pairs alternate baseline and program strokes, and the medians of the pairs'
// mean and 95th-percentile ratios are printed for both. Run it on two CPUs (taskset -c N,M),
// so that the bus relay and the bus itself run beside the GUI thread.
#include "controller.h"
#include "epframebuffer.h"
#include "orderstestenv.h"
#include "pagefilesmade.h"
#include "pairedratio.h"
#include "penevents.h"
#include "platformpaths.h"
#include "privatebus.h"
#include "qtenvironment.h"
#include "threadcpu.h"
#include "transactionmanager.h"
#include "view.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Moves = 200;
constexpr int PaceUs = 5000;
constexpr int Pairs = 15;
const QRect Panel(0, 0, EPFrameBuffer::Width, EPFrameBuffer::Height);
// Page units per pixel, as the order manager is set up for the panel.
constexpr float ScaleX = 720.0f / 1404.0f;
constexpr float ScaleY = 932.0f / 1872.0f;

// Handwriting-like screen points: small loops drifting across the page.
QVector<QPoint> strokePoints()
{
    QVector<QPoint> points;
    for (int i = 0; i <= Moves; ++i) {
        const double t = i * 0.3;
        points.append(QPoint(int(200 + i * 4 + 12 * std::cos(t)), int(600 + 12 * std::sin(t))));
    }
    return points;
}

// Counts the input service's tablet signals, on a thread of its own (as another program
// would, it takes nothing from the GUI thread).
class BusListener : public QObject
{
    Q_OBJECT

public:
    std::atomic<int> received { 0 };

public slots:
    void take(const QDBusMessage &) { ++received; }
};

double mean(const QVector<double> &costs)
{
    double sum = 0;
    for (double cost : costs)
        sum += cost;
    return costs.isEmpty() ? 0 : sum / costs.size();
}

double p95(QVector<double> costs)
{
    std::sort(costs.begin(), costs.end());
    return costs.isEmpty() ? 0
                           : costs.at(std::min(int(costs.size()), int(std::ceil(costs.size() * 0.95))) - 1);
}

// The bytes of the file at path from offset on.
QByteArray inkFrom(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return QByteArray();
    return file.readAll();
}

using Bench::threadCpuNs;

// Two costs per move, in nanoseconds: the time from its delivery until the event loop is idle
// again, and the GUI thread's CPU time in that span (which leaves out the waits that other
// programs on a shared machine cause).
struct Stroke
{
    QVector<double> wall;
    QVector<double> cpu;
};

// Runs move(i) for every move at the digitizer's pace, timing each up to an idle event loop.
template<typename Move> Stroke paced(const Move &move)
{
    Stroke stroke;
    stroke.wall.reserve(Moves);
    stroke.cpu.reserve(Moves);
    const auto start = std::chrono::steady_clock::now();
    QElapsedTimer timer;
    for (int i = 1; i <= Moves; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(PaceUs * i));
        timer.start();
        const double cpu = threadCpuNs();
        move(i);
        QCoreApplication::processEvents();
        stroke.cpu.append(threadCpuNs() - cpu);
        stroke.wall.append(double(timer.nsecsElapsed()));
    }
    return stroke;
}

} // namespace

int main(int argc, char *argv[])
{
    setupQtEnvironment();
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // The order manager's folders and stores, and a private system bus, all in temporary folders.
    OrdersTestEnv env;
    PlatformPaths::setApplicationDir(env.app().appDir());
    QTemporaryDir deviceRoot;
    PrivateBus bus(deviceRoot.path());
    if (!env.isValid() || !bus.isValid())
        qFatal("no test folders or private bus: %s", qPrintable(bus.errorString()));

    // The application object on the bus with its input service, as the start-up registers it.
    Controller controller(&app);
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("vardeon"));
    if (!service.registerObject(QStringLiteral("/"), &app, QDBusConnection::ExportAdaptors))
        qFatal("cannot register the application object");
    controller.relayInputOn(service);
    QThread listenerThread;
    BusListener listener;
    listener.moveToThread(&listenerThread);
    listenerThread.start();
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("listener"));
    if (!client.connect(QString(), QStringLiteral("/"), QStringLiteral("com.olvenra.vardeon"),
            QStringLiteral("tabletEvent"), &listener, SLOT(take(QDBusMessage))))
        qFatal("cannot listen to the input service");

    // A blank page open in the order manager, fed by the main window's pen signals.
    TransactionManager manager(env.dataDir());
    manager.setImgDimension(ScaleX, ScaleY);
    manager.onBlankPrescriptionViewed(QStringLiteral("{\"patient_code\":\"P1\"}"), QStringLiteral("PT1"));
    awaitPageFilesMade();
    const QStringList working
        = QDir(env.prescriptionDir()).entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    if (working.size() != 1)
        qFatal("no working ink file");
    const QString inkFile = env.prescriptionDir() + QLatin1Char('/') + working.first();

    QQmlEngine engine;
    View view(&engine, &controller, Panel);
    view.setInkEnabled(true);
    QObject::connect(&view, &View::penEvent, &manager, &TransactionManager::epaper_tablet_event);
    QObject::connect(&view, &View::penMoved, &manager, &TransactionManager::imageAreaClicked);

    const QVector<QPoint> points = strokePoints();
    const auto deliver = [&view](QEvent::Type type, const QPoint &p) {
        QTabletEvent event = penTabletEvent(type, penGlobalFor(Panel, p));
        view.event(&event);
    };
    const auto programStroke = [&]() {
        deliver(QEvent::TabletPress, points.first());
        const Stroke stroke = paced([&](int i) { deliver(QEvent::TabletMove, points.at(i)); });
        deliver(QEvent::TabletRelease, points.last());
        return stroke;
    };

    // The baseline: the same segments painted with QPainter, the same bytes appended with write(2).
    QImage image(Panel.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const QByteArray plainPath = QFile::encodeName(env.prescriptionDir() + QStringLiteral("/plain.txt"));
    const int fd = ::open(plainPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        qFatal("cannot open the baseline's file");
    // The bytes each move adds to the working file, as the program writes them (a move too close
    // to the last point written adds none), learnt from one stroke delivered move by move.
    QVector<QByteArray> segments;
    QByteArray strokeInk;
    {
        const qint64 before = QFileInfo(inkFile).size();
        deliver(QEvent::TabletPress, points.first());
        for (int i = 1; i <= Moves; ++i) {
            deliver(QEvent::TabletMove, points.at(i));
            segments.append(inkFrom(inkFile, before + strokeInk.size()));
            strokeInk += segments.last();
        }
        deliver(QEvent::TabletRelease, points.last());
        if (strokeInk.isEmpty() || inkFrom(inkFile, before) != strokeInk)
            qFatal("the stroke's ink is not made of its moves' segments");
    }
    const auto plainStroke = [&]() {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        return paced([&](int i) {
            painter.drawLine(points.at(i - 1), points.at(i));
            const QByteArray &bytes = segments.at(i - 1);
            if (!bytes.isEmpty() && ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                qFatal("write failed");
        });
    };

    programStroke(); // warm up
    plainStroke();
    const qint64 inkBefore = QFileInfo(inkFile).size();
    Bench::PairedRatio wallMean;
    Bench::PairedRatio wallP95;
    Bench::PairedRatio cpuMean;
    Bench::PairedRatio cpuP95;
    for (int pair = 0; pair < Pairs; ++pair) {
        const Stroke plain = plainStroke();
        const Stroke program = programStroke();
        wallMean.add(mean(plain.wall) / 1000, mean(program.wall) / 1000);
        wallP95.add(p95(plain.wall) / 1000, p95(program.wall) / 1000);
        cpuMean.add(mean(plain.cpu) / 1000, mean(program.cpu) / 1000);
        cpuP95.add(p95(plain.cpu) / 1000, p95(program.cpu) / 1000);
    }
    ::close(fd);

    // Everything relayed reaches the listener, and every segment is in the working file.
    controller.flushInput();
    QElapsedTimer wait;
    wait.start();
    const int expected = (Pairs + 2) * (Moves + 2);
    while (listener.received < expected && wait.elapsed() < 10000)
        QThread::msleep(10);
    const qint64 inkAdded = QFileInfo(inkFile).size() - inkBefore;
    // Both sides wrote the same bytes: every program stroke its segments, as the baseline did.
    const bool sameBytes = inkAdded == qint64(Pairs) * strokeInk.size()
        && inkFrom(inkFile, inkBefore) == strokeInk.repeated(Pairs)
        && inkFrom(QFile::decodeName(plainPath), 0) == strokeInk.repeated(Pairs + 1);
    listenerThread.quit();
    listenerThread.wait();

    std::printf("ink: one stroke of %d moves (%d of them write a segment), one every %d us, %d pairs; %d bus "
                "signals received of %d, %lld bytes of ink appended, %s as the baseline's\n",
        Moves,
        int(std::count_if(
            segments.begin(), segments.end(), [](const QByteArray &b) { return !b.isEmpty(); })),
        PaceUs, Pairs, int(listener.received), expected, inkAdded, sameBytes ? "the same" : "NOT the same");
    const bool meanOk
        = wallMean.report("pen move in the main window vs QPainter + write(2), mean", "us", 1.5);
    const bool p95Ok = wallP95.report("pen move in the main window vs QPainter + write(2), p95", "us", 1.5);
    const bool cpuMeanOk = cpuMean.report("the same, GUI thread CPU time, mean", "us", 1.5);
    const bool cpuP95Ok = cpuP95.report("the same, GUI thread CPU time, p95", "us", 1.5);
    const bool complete = listener.received == expected && sameBytes;
    if (!complete)
        std::printf("INCOMPLETE: the bus missed events, or the ink differs from the baseline's\n");
    return meanOk && p95Ok && cpuMeanOk && cpuP95Ok && complete ? 0 : 1;
}

#include "main.moc"
