#include "filebytes.h"
#include "frozendisk.h"
#include "loopdisk.h"
#include "privatebus.h"
#include "screensampler.h"
#include "smalldisk.h"
#include "tempappdir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Service = QStringLiteral("com.olvenra.vardeon");
const QString KeyboardInterface = QStringLiteral("Pendrith.Vardeon.YomoKeyboard");
const QString PolicySource
    = qEnvironmentVariable("VARDEON_TEST_SOURCE_DIR") + QStringLiteral("/shell/com.olvenra.vardeon.conf");

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int logFileCount(const TempAppDir &app)
{
    return QDir(app.filePath(QStringLiteral("logs"))).entryList(QDir::Files).size();
}

// A device root with a stand-in panel and a /tmp for the snapshot.
void prepareDevice(const TempAppDir &app, bool withPanel = true)
{
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/tmp"));
    if (withPanel) {
        QFile panel(app.deviceRoot() + QStringLiteral("/dev/fb0"));
        panel.open(QIODevice::WriteOnly);
    }
}

QString policyPath(const TempAppDir &app)
{
    return app.deviceRoot() + QStringLiteral("/etc/dbus-1/system.d/com.olvenra.vardeon.conf");
}

QDBusMessage call(QDBusConnection &bus, const QString &path, const QString &interface, const QString &method)
{
    return bus.call(QDBusMessage::createMethodCall(Service, path, interface, method), QDBus::Block, 10000);
}

// The start-up driver, told its program folder, or (started) the program itself.
class Driver
{
public:
    Driver(const TempAppDir &app, const QStringList &extra = {})
    {
        m_process.setProgram(qEnvironmentVariable("STARTUP_DRIVER"));
        m_process.setArguments(QStringList { QStringLiteral("--app-dir"), app.appDir() } + extra);
        m_process.start();
    }
    explicit Driver(const QString &program)
    {
        m_process.setProgram(program);
        m_process.start();
    }
    ~Driver()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// Closes the test's own bus connection of that name when it goes.
struct Disconnect
{
    QString name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
};

// A program run as the unprivileged user "nobody".
QProcess *runAsNobody(const QStringList &command)
{
    auto *process = new QProcess;
    process->start(QStringLiteral("setpriv"),
        QStringList { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups") }
            + command);
    return process;
}

// The mode bits of path itself (a link is not followed); 07777 when it cannot be looked at.
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(07777);
}

// Makes each entry with its mode: a folder when its name has no suffix, else a file.
bool makeEntries(const QList<QPair<QString, mode_t>> &entries)
{
    for (const auto &entry : entries) {
        const bool made = QFileInfo(entry.first).suffix().isEmpty() ? QDir().mkpath(entry.first)
                                                                    : writeFileBytes(entry.first, "x");
        if (!made || ::chmod(QFile::encodeName(entry.first).constData(), entry.second) != 0)
            return false;
    }
    return true;
}

// What in the folders (themselves included) other accounts may still use: links aside, every
// entry with a group or other bit.
QStringList openEntries(const QStringList &folders)
{
    QStringList open;
    for (const QString &folder : folders) {
        if ((modeOf(folder) & 077) != 0)
            open << folder;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink() && (modeOf(path) & 077) != 0)
                open << path;
        }
    }
    return open;
}

// The writes of one file that the kernel reports from the watch's start on: the file closed after
// it was opened for writing (what makes the system bus read its policy files again), or changed.
class FileWrites
{
public:
    explicit FileWrites(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch
                = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_CLOSE_WRITE | IN_MODIFY);
    }
    ~FileWrites()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWrites(const FileWrites &) = delete;
    FileWrites &operator=(const FileWrites &) = delete;

    bool isWatching() const { return m_watch >= 0; }
    // The writes reported so far, without waiting: the kernel reports one as it is made.
    int count()
    {
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_count;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                if (event->wd == m_watch && (event->mask & (IN_CLOSE_WRITE | IN_MODIFY)))
                    ++m_count;
                at += ssize_t(sizeof(struct inotify_event)) + event->len;
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_count = 0;
};

// A device whose program folder (a TempAppDir's) lies on a disk of its own, a small ext4 loop
// disk mounted over it that a test can freeze, with its panel, its bus and the built program in
// the folder as on the tablet: the program file is bound onto "<folder>/Vardeon" rather than
// copied, so the small disk holds only what the program writes. The program finds its folder by
// itself.
class TabletOnOwnDisk
{
public:
    TabletOnOwnDisk()
        : m_bus(m_app.deviceRoot())
        , m_program(m_app.appDir() + QStringLiteral("/Vardeon"))
    {
        prepareDevice(m_app);
        m_skip = FrozenDisk::unavailableReason();
        if (!m_skip.isEmpty())
            return;
        const QString image = m_app.path() + QStringLiteral("/app.img");
        QString error;
        if (!m_bus.isValid()) {
            m_error = m_bus.errorString();
        } else if (!LoopDisk::format(image, 32, &error) || !m_disk.mount(image, m_app.appDir())) {
            m_error = error + m_disk.error();
        } else {
            m_bound = writeFileBytes(m_program, QByteArray())
                && QProcess::execute(QStringLiteral("mount"),
                       { QStringLiteral("--bind"), qEnvironmentVariable("VARDEON_BINARY"), m_program })
                    == 0;
            if (!m_bound)
                m_error = QStringLiteral("the program could not be bound onto ") + m_program;
        }
    }
    ~TabletOnOwnDisk()
    {
        if (m_bound)
            QProcess::execute(QStringLiteral("umount"), { m_program });
    }
    TabletOnOwnDisk(const TabletOnOwnDisk &) = delete;
    TabletOnOwnDisk &operator=(const TabletOnOwnDisk &) = delete;

    // Why no such disk can be had here, or empty; what went wrong making the device, or empty.
    QString skip() const { return m_skip; }
    QString error() const { return m_error; }
    const TempAppDir &app() const { return m_app; }
    QString busAddress() const { return m_bus.address(); }
    QString program() const { return m_program; }

private:
    TempAppDir m_app;
    PrivateBus m_bus;
    LoopDisk m_disk;
    QString m_program;
    bool m_bound = false;
    QString m_skip;
    QString m_error;
};

} // namespace

class AboutToQuitListener : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public slots:
    void heard() { ++count; }
};

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsRestartsAndQuits();
    void restartKeepsTheApplicationFont();
    void restartNeverLeavesTheScreenBlank();
    void existingPolicyIsKeptAndOthersMayNotCall();
    void existingPolicyIsNotWrittenAgain_data();
    void existingPolicyIsNotWrittenAgain();
    void startupFailures_data();
    void startupFailures();
    void upgradedDeviceFilesBecomeOwnerOnly_data();
    void upgradedDeviceFilesBecomeOwnerOnly();
    void frozenDiskHoldsNeitherNameNorPage_data();
    void frozenDiskHoldsNeitherNameNorPage();
    void folderThatStaysOpenIsLogged();
};

void TestStartup::startsRestartsAndQuits()
{
    TempAppDir app;
    prepareDevice(app);
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    QVERIFY(!QFile::exists(policyPath(app)));

    Driver driver(app,
        { QStringLiteral("--restarts"), QStringLiteral("2"), QStringLiteral("--survivor"),
            QStringLiteral("--pool-task"), QStringLiteral("--drop-policy"),
            QStringLiteral("--order-manager") });
    QVERIFY(driver.process().waitForStarted());
    const qint64 pid = driver.process().processId();

    // Three passes (two in-process restarts), each reaching the shown window. Three full start-ups
    // take over 20 s on a machine loaded by parallel builds; the wait ends as soon as they are done.
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().count(QStringLiteral("Showing main window")) == 3, 60000);
    const QString log = app.logText();
    QCOMPARE(logFileCount(app), 1);
    // The first start shows nothing before its main window; each start after a restart shows
    // the restarting message from its beginning, so the panel never goes blank in between.
    QCOMPARE(log.count(QStringLiteral("shown at the start of the loop: nothing\n")), 1);
    QCOMPARE(log.count(QStringLiteral("shown at the start of the loop: is restarting...\n")), 2);
    // The pages go before the facade they are bound to: no page reads a facade that is gone.
    QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("[INFO] Starting Vardeon")), 3);
    QCOMPARE(log.count(QStringLiteral("PID:  %1\n").arg(pid)), 3);
    QCOMPARE(log.count(QStringLiteral("Starting main event loop")), 3);
    // A timer of an object that outlives the restarts fires in every pass.
    for (int tick = 1; tick <= 3; ++tick)
        QVERIFY2(log.contains(QStringLiteral("survivor tick %1\n").arg(tick)), qPrintable(log));
    // So does the queue timer of the process-wide order manager.
    for (int pass = 1; pass <= 3; ++pass)
        QTRY_VERIFY2_WITH_TIMEOUT(app.logText().contains(QStringLiteral("order manager tick %1\n").arg(pass)),
            qPrintable(app.logText()), 5000);
    QCOMPARE(driver.process().state(), QProcess::Running);
    // The snapshot of the previous pass is replaced at every start.
    QCOMPARE(log.count(QStringLiteral("Removing framebuffer image")), 2);
    // A pool task still running when the loop ended wrote to the stores before they went.
    const QStringList lines = log.split(QLatin1Char('\n'));
    int taskLine = -1;
    int storesGone = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (taskLine < 0 && lines[i].contains(QStringLiteral("pool task wrote the stores")))
            taskLine = i;
        if (storesGone < 0 && lines[i].contains(QStringLiteral("RMUserSettings::~RMUserSettings()")))
            storesGone = i;
    }
    QVERIFY2(taskLine >= 0 && taskLine < storesGone, qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("pool task wrote the stores")), 2);

    // Installed policy, also again after it was deleted before each restart (the bus was reloaded, or the
    // name could not have been owned).
    QCOMPARE(readAll(policyPath(app)), readAll(PolicySource) + QLatin1Char('\n'));
    const QImage snapshot(app.deviceRoot() + QStringLiteral("/tmp/fb.png"));
    QCOMPARE(snapshot.size(), QSize(1404, 1872));

    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    QVERIFY(client.isConnected());
    QCOMPARE(client.interface()->servicePid(Service).value(), uint(pid));

    // The keyboard answers on D-Bus.
    QCOMPARE(
        call(client, QStringLiteral("/yomokeyboard"), KeyboardInterface, QStringLiteral("keyboardVisible"))
            .arguments()
            .value(0),
        QVariant(false));
    QCOMPARE(call(client, QStringLiteral("/yomokeyboard"), KeyboardInterface, QStringLiteral("showKeyboard"))
                 .type(),
        QDBusMessage::ReplyMessage);
    QCOMPARE(
        call(client, QStringLiteral("/yomokeyboard"), KeyboardInterface, QStringLiteral("keyboardVisible"))
            .arguments()
            .value(0),
        QVariant(true));

    // quit from another program: aboutToQuit goes out, then the process ends with 0.
    AboutToQuitListener listener;
    QVERIFY(client.connect(
        Service, QStringLiteral("/"), Service, QStringLiteral("aboutToQuit"), &listener, SLOT(heard())));
    // dbus-send sends a signal unless told otherwise; quit is a method.
    QVERIFY(QProcess::execute(QStringLiteral("dbus-send"),
                { QStringLiteral("--system"), QStringLiteral("--type=method_call"),
                    QStringLiteral("--dest=com.olvenra.vardeon"), QStringLiteral("/"),
                    QStringLiteral("com.olvenra.vardeon.quit") })
        == 0);
    QVERIFY(driver.process().waitForFinished(15000));
    QCOMPARE(driver.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.process().exitCode(), 0);
    QTRY_COMPARE(listener.count, 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

// The desktop's own font differs from the bundled one only on a real display: tst_startup_x runs
// this under Xvfb.
void TestStartup::restartKeepsTheApplicationFont()
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        QSKIP("needs the X platform and its desktop font; run by tst_startup_x");
    TempAppDir app;
    prepareDevice(app);
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));

    Driver driver(app, { QStringLiteral("--restarts"), QStringLiteral("2"), QStringLiteral("--bold-font") });
    QVERIFY(driver.process().waitForStarted());
    // A pass that cannot start ends the program: the wait ends then too, and the log says why.
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().count(QStringLiteral("bold text font:")) == 3
            || driver.process().state() == QProcess::NotRunning,
        60000);
    QVERIFY2(
        app.logText().count(QStringLiteral("bold text font:")) == 3, qPrintable(app.logText().right(2000)));
    // A bold label is drawn in the bundled font in the first start and after each restart.
    const QString marker = QStringLiteral("bold text font: ");
    QStringList families;
    for (const QString &line : app.logText().split(QLatin1Char('\n'))) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            families << line.mid(at + marker.size());
    }
    QCOMPARE(
        families, QStringList({ QStringLiteral("Rubik"), QStringLiteral("Rubik"), QStringLiteral("Rubik") }));
}

// Under Xvfb (tst_startup_x): from the restarting page of the first start to the main window of
// the next, a window of the program is on the screen at every look and the screen is never all
// black (its bare root window, or a window whose page is gone).
void TestStartup::restartNeverLeavesTheScreenBlank()
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        QSKIP("needs an X display; run by tst_startup_x");
    TempAppDir app;
    prepareDevice(app);
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    ScreenSampler screen;
    QVERIFY(screen.isConnected());
    const QByteArray windowClass("Vardeon");
    const QString shownLine = QStringLiteral("Showing main window");

    Driver driver(app, { QStringLiteral("--restarts"), QStringLiteral("1") });
    QVERIFY(driver.process().waitForStarted());
    // The first main window on the screen with its page drawn; its restart follows 200 ms later.
    QTRY_VERIFY_WITH_TIMEOUT(driver.process().state() == QProcess::NotRunning
            || (app.logText().contains(shownLine) && !screen.take(windowClass).black),
        60000);
    QVERIFY2(driver.process().state() == QProcess::Running, qPrintable(app.logText().right(2000)));

    // Looks at the screen again and again until the next start's main window is the program's
    // only window on it: the restarting page, the tear-down, the new start and its first frame.
    QStringList faults;
    int samples = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const ScreenSampler::Sample sample = screen.take(windowClass);
        ++samples;
        const QString at = QStringLiteral("look %1 (%2 ms)").arg(samples).arg(clock.elapsed());
        if (sample.windows == 0)
            faults << at + QStringLiteral(": no window of the program mapped");
        if (sample.black)
            faults << at + QStringLiteral(": the screen is black");
        if (sample.windows == 1 && app.logText().count(shownLine) == 2)
            break;
        QVERIFY2(driver.process().state() == QProcess::Running, qPrintable(app.logText().right(2000)));
        QVERIFY2(clock.elapsed() < 60000, "the next start's main window did not show");
        // A look every 20 ms or so (one takes a few ms), the test's own events flowing between.
        QTest::qWait(15);
    }
    qInfo() << samples << "looks in" << clock.elapsed() << "ms";
    // The restarting page alone lasts 2 s: the looks must be dense enough to see a gap.
    QVERIFY2(samples >= 40, qPrintable(QString::number(samples)));
    QVERIFY2(faults.isEmpty(),
        qPrintable(QStringLiteral("%1 faults in %2 looks, the first:\n").arg(faults.size()).arg(samples)
            + faults.mid(0, 20).join(QLatin1Char('\n')) + QStringLiteral("\nthe end of its log:\n")
            + app.logText().right(3000)));
}

void TestStartup::existingPolicyIsKeptAndOthersMayNotCall()
{
    TempAppDir app;
    prepareDevice(app);
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    // A policy already in place (here: the installed one plus a local comment) stays as it is.
    const QString custom
        = readAll(PolicySource)
              .replace(QStringLiteral("<busconfig>"), QStringLiteral("<busconfig>\n  <!-- local -->"));
    {
        QFile file(policyPath(app));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(custom.toUtf8());
    }
    QCOMPARE(QProcess::execute(QStringLiteral("dbus-send"),
                 { QStringLiteral("--system"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.ReloadConfig") }),
        0);

    Driver driver(app);
    QVERIFY(driver.process().waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().contains(QStringLiteral("Starting main event loop")), 20000);
    QCOMPARE(readAll(policyPath(app)), custom);
    // The program holds its name, as the bus says: a call below that is not refused met the
    // policy, not a name without an owner (which the bus answers with ServiceUnknown).
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("policy client"));
    QCOMPARE(client.interface()->servicePid(Service).value(), uint(driver.process().processId()));
    QDBusConnection::disconnectFromBus(QStringLiteral("policy client"));
    // Whether the program still ran when a call was not refused.
    const auto program = [&driver] {
        return driver.process().state() == QProcess::Running
            ? QStringLiteral("the program runs")
            : QStringLiteral("the program ended (%1 %2)")
                  .arg(driver.process().exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                            : QStringLiteral("exit code"))
                  .arg(driver.process().exitCode());
    };

    // Another user may neither end the application nor take its name.
    std::unique_ptr<QProcess> quit(runAsNobody({ QStringLiteral("dbus-send"), QStringLiteral("--system"),
        QStringLiteral("--print-reply"), QStringLiteral("--dest=com.olvenra.vardeon"), QStringLiteral("/"),
        QStringLiteral("com.olvenra.vardeon.quit") }));
    QVERIFY(quit->waitForFinished(10000));
    const QByteArray quitError = quit->readAllStandardError();
    QVERIFY2(quit->exitCode() != 0 && quitError.contains("AccessDenied"),
        qPrintable(
            QStringLiteral("quit by another user must be refused; dbus-send exited with %1 and wrote: %2; %3")
                .arg(quit->exitCode())
                .arg(QString::fromLocal8Bit(quitError + quit->readAllStandardOutput()), program())));
    std::unique_ptr<QProcess> own(runAsNobody({ QStringLiteral("dbus-send"), QStringLiteral("--system"),
        QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.RequestName"),
        QStringLiteral("string:com.olvenra.vardeon"), QStringLiteral("uint32:4") }));
    QVERIFY(own->waitForFinished(10000));
    QVERIFY(own->exitCode() != 0);
    std::unique_ptr<QProcess> keyboard(runAsNobody({ QStringLiteral("dbus-send"), QStringLiteral("--system"),
        QStringLiteral("--print-reply"), QStringLiteral("--dest=com.olvenra.vardeon"),
        QStringLiteral("/yomokeyboard"), KeyboardInterface + QStringLiteral(".showKeyboard") }));
    QVERIFY(keyboard->waitForFinished(10000));
    const QByteArray keyboardError = keyboard->readAllStandardError();
    QVERIFY2(keyboardError.contains("AccessDenied"),
        qPrintable(
            QStringLiteral("the keyboard must refuse another user; dbus-send wrote: %1; %2")
                .arg(QString::fromLocal8Bit(keyboardError + keyboard->readAllStandardOutput()), program())));
    QCOMPARE(driver.process().state(), QProcess::Running);

    QCOMPARE(QProcess::execute(QStringLiteral("dbus-send"),
                 { QStringLiteral("--system"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=com.olvenra.vardeon"), QStringLiteral("/"),
                     QStringLiteral("com.olvenra.vardeon.quit") }),
        0);
    QVERIFY(driver.process().waitForFinished(15000));
    QCOMPARE(driver.process().exitCode(), 0);
}

void TestStartup::existingPolicyIsNotWrittenAgain_data()
{
    QTest::addColumn<bool>("readOnlyEtc");
    QTest::newRow("writable etc") << false;
    QTest::newRow("read-only etc") << true;
}

// A policy file in place is only looked at: the program neither opens it for writing (closing it
// would make the bus read its whole configuration again at every start) nor, on a read-only
// /etc, takes it for missing and has the bus reload.
void TestStartup::existingPolicyIsNotWrittenAgain()
{
    QFETCH(bool, readOnlyEtc);
    TempAppDir app;
    prepareDevice(app);
    QVERIFY(QDir().mkpath(QFileInfo(policyPath(app)).path()));
    QVERIFY(QFile::copy(PolicySource, policyPath(app)));
    const QByteArray installed = readFileBytes(policyPath(app));
    SmallDisk etc;
    if (readOnlyEtc) {
        const QString reason = SmallDisk::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QVERIFY2(etc.mountOver(app.deviceRoot() + QStringLiteral("/etc"), 256), qPrintable(etc.error()));
        QVERIFY2(etc.makeReadOnly(), qPrintable(etc.error()));
    }
    // The bus reads the policy folder as the program finds it.
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    FileWrites writes(policyPath(app));
    QVERIFY(writes.isWatching());

    Driver driver(app);
    QVERIFY(driver.process().waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().contains(QStringLiteral("Starting main event loop"))
            || driver.process().state() == QProcess::NotRunning,
        20000);
    QVERIFY2(app.logText().contains(QStringLiteral("Starting main event loop")),
        qPrintable(
            app.logText().right(2000) + QString::fromLocal8Bit(driver.process().readAllStandardError())));
    // The policy is looked at before the service name is asked for, and a reload asked for is
    // done by then: both would be seen now.
    QCOMPARE(writes.count(), 0);
    QVERIFY2(!bus.messages().contains(QStringLiteral("Reloaded configuration")), qPrintable(bus.messages()));
    QCOMPARE(readFileBytes(policyPath(app)), installed);
    const QString clientName = QStringLiteral("policy kept ") + QString::fromLatin1(QTest::currentDataTag());
    const Disconnect disconnect { clientName };
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), clientName);
    QCOMPARE(client.interface()->servicePid(Service).value(), uint(driver.process().processId()));
}

void TestStartup::startupFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("stderrText"); // written before the log takes over
    QTest::addColumn<QString>("logText"); // written to the daily log
    QTest::addColumn<bool>("tookName"); // whether the service name was taken before the end
    QTest::newRow("no bus") << "no bus"
                            << "Failed to connect to system bus."
                            << "" << false;
    QTest::newRow("name owned") << "name owned"
                                << "is owned by another program"
                                << "" << false;
    QTest::newRow("policy resource") << "policy resource"
                                     << "Unable to open dbus configuration file"
                                     << "" << false;
    QTest::newRow("snapshot") << "snapshot"
                              << "fb2png: cannot open framebuffer - No such file or directory"
                              << "" << false;
    QTest::newRow("empty root") << "empty root"
                                << ""
                                << "Nothing to display" << true;
    QTest::newRow("no keyboard") << "no keyboard"
                                 << ""
                                 << "No yomokeyboard" << true;
}

void TestStartup::startupFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, stderrText);
    QFETCH(QString, logText);
    QFETCH(bool, tookName);

    TempAppDir app;
    prepareDevice(app, failure != QLatin1String("snapshot"));
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));

    QStringList extra;
    QDBusConnection owner(QString {});
    if (failure == QLatin1String("no bus")) {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=") + app.path() + QStringLiteral("/none")));
    } else if (failure == QLatin1String("name owned")) {
        QVERIFY(QFile::copy(PolicySource, policyPath(app)));
        QCOMPARE(
            QProcess::execute(QStringLiteral("dbus-send"),
                { QStringLiteral("--system"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.ReloadConfig") }),
            0);
        owner = QDBusConnection::connectToBus(bus.address(), QStringLiteral("owner"));
        QVERIFY2(owner.registerService(Service), qPrintable(owner.lastError().message()));
    } else if (failure == QLatin1String("policy resource")) {
        extra << QStringLiteral("--policy") << QStringLiteral(":/no-such-policy.conf");
    } else if (failure == QLatin1String("empty root") || failure == QLatin1String("no keyboard")) {
        const QString qml = app.path() + QStringLiteral("/root.qml");
        QFile file(qml);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(failure == QLatin1String("empty root") ? "import QtQuick 2.9\nItem {}\n"
                                                          : "import QtQuick 2.9\nItem { Item {} }\n");
        file.close();
        extra << QStringLiteral("--qml") << QUrl::fromLocalFile(qml).toString();
    }

    // Whoever takes the service name on the bus (the program does it only after its snapshot).
    const QString watchingName = QStringLiteral("watching ") + QString::fromLatin1(QTest::currentDataTag());
    const Disconnect disconnect { watchingName };
    QDBusConnection watching = QDBusConnection::connectToBus(bus.address(), watchingName);
    QDBusServiceWatcher watcher(Service, watching, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registrations(&watcher, &QDBusServiceWatcher::serviceRegistered);

    Driver driver(app, extra);
    QVERIFY(driver.process().waitForFinished(20000));
    QCOMPARE(driver.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(driver.process().exitCode(), 1);
    // A call to the bus and back: every name change before it has reached the watcher by then.
    QVERIFY(watching.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    if (tookName) {
        QTRY_COMPARE(registrations.count(), 1);
    } else {
        QCoreApplication::processEvents();
        QCOMPARE(registrations.count(), 0);
    }
    const QString err = QString::fromUtf8(driver.process().readAllStandardError());
    if (!stderrText.isEmpty())
        QVERIFY2(err.contains(stderrText), qPrintable(err));
    if (!logText.isEmpty())
        QVERIFY2(app.logText().contains(logText), qPrintable(app.logText()));
    if (failure == QLatin1String("snapshot"))
        QVERIFY(err.contains(QStringLiteral("Failed: 1")));
    if (failure == QLatin1String("policy resource"))
        QVERIFY(!QFile::exists(policyPath(app)));

    if (owner.isConnected())
        QDBusConnection::disconnectFromBus(QStringLiteral("owner"));
}

void TestStartup::upgradedDeviceFilesBecomeOwnerOnly_data()
{
    // The driver is told its folder; the built program, installed in the folder and started as
    // scripts/run.sh starts it, finds its folder by itself before anything else.
    QTest::addColumn<bool>("realProgram");
    QTest::newRow("start-up driver") << false;
    QTest::newRow("the real program") << true;
}

void TestStartup::upgradedDeviceFilesBecomeOwnerOnly()
{
    QFETCH(bool, realProgram);
    // A device upgraded from an older build: its data and logs open to every account, as that
    // build left them, a script that keeps its owner's execute bit, and a link out of the data
    // folder to a file that is not the program's.
    TempAppDir app;
    prepareDevice(app);
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    const QString data = app.filePath(QStringLiteral("data"));
    const QString logs = app.filePath(QStringLiteral("logs"));
    const QList<QPair<QString, mode_t>> old {
        { data, 0755 },
        { data + QStringLiteral("/forms"), 0755 },
        { data + QStringLiteral("/forms/Prescription"), 0755 },
        { data + QStringLiteral("/prescriptionInkLayer.png"), 0644 },
        { data + QStringLiteral("/admissionBook_0.png"), 0644 },
        { data + QStringLiteral("/forms/Prescription/page_1.png"), 0664 },
        { data + QStringLiteral("/tool.sh"), 0755 },
        { logs, 0755 },
        // Yesterday's log of the older build (the retention keeps it).
        { logs + QStringLiteral("/Vardeon_1.0.0_")
                + QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"))
                + QStringLiteral(".log"),
            0644 },
    };
    QVERIFY(makeEntries(old));
    const QString outside = app.path() + QStringLiteral("/not-the-programs.txt");
    QVERIFY(writeFileBytes(outside, "x"));
    QCOMPARE(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    QVERIFY(QFile::link(outside, data + QStringLiteral("/link.txt")));

    const QString program = app.appDir() + QStringLiteral("/Vardeon");
    if (realProgram)
        QVERIFY(QFile::copy(qEnvironmentVariable("VARDEON_BINARY"), program));
    std::unique_ptr<Driver> driver
        = realProgram ? std::make_unique<Driver>(program) : std::make_unique<Driver>(app);
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().contains(QStringLiteral("Showing main window"))
            || driver->process().state() == QProcess::NotRunning,
        60000);
    const QString said = QString::fromLocal8Bit(driver->process().readAllStandardError());
    QVERIFY2(app.logText().contains(QStringLiteral("Showing main window")), qPrintable(app.logText() + said));
    // Everything the program holds, the day's new log included, is its owner's alone (the walk
    // goes beside the start).
    QTRY_COMPARE(openEntries({ data, logs }), QStringList());
    for (const auto &entry : old)
        QVERIFY2(modeOf(entry.first) == (entry.second & 0700), qPrintable(entry.first));
    QCOMPARE(modeOf(outside), mode_t(0644));
    // The program folder is known without asking the application object before it exists.
    QVERIFY2(!said.contains(QStringLiteral("Please instantiate")), qPrintable(said));
}

void TestStartup::frozenDiskHoldsNeitherNameNorPage_data()
{
    QTest::addColumn<mode_t>("folderMode");
    QTest::addColumn<mode_t>("fileMode");
    // An older build's trees, which the start closes, and the usual case.
    QTest::newRow("open to every account") << mode_t(0755) << mode_t(0644);
    QTest::newRow("owner-only") << mode_t(0700) << mode_t(0600);
}

// The program's disk does not answer from before the start (frozen): the program still takes
// its bus name and builds its first page, and once the disk answers it shows its window and its
// data and logs end up closed to other accounts. A row's waits share one bound, and each gives up
// at it (a QTRY_ wait that fails waits twice its time-out again, to say how long it would have
// needed): a row that fails says what it waited for within the test's time limit, both rows
// together too, instead of the whole test being stopped.
void TestStartup::frozenDiskHoldsNeitherNameNorPage()
{
    // Both rows giving up leave the test's other functions a third of its 180 s; a row takes
    // about 8 s, four times that on a loaded machine.
    constexpr int RowWaitMs = 60000;
    QFETCH(mode_t, folderMode);
    QFETCH(mode_t, fileMode);
    TabletOnOwnDisk tablet;
    if (!tablet.skip().isEmpty())
        QSKIP(qPrintable(tablet.skip()));
    QVERIFY2(tablet.error().isEmpty(), qPrintable(tablet.error()));
    const QDeadlineTimer rowEnd(RowWaitMs);
    const auto left = [&rowEnd] { return int(qMax<qint64>(0, rowEnd.remainingTime())); };
    const auto waitFor = [&left](const std::function<bool()> &done) { return QTest::qWaitFor(done, left()); };
    const TempAppDir &app = tablet.app();
    const QString clientName = QStringLiteral("client ") + QString::fromLatin1(QTest::currentDataTag());
    const Disconnect disconnect { clientName };
    QDBusConnection client = QDBusConnection::connectToBus(tablet.busAddress(), clientName);
    // The device as its previous start left it: a first start makes folders and files that a
    // start on a disk that does not answer could not make.
    {
        Driver first(tablet.program());
        QVERIFY2(waitFor([&] {
            return app.logText().contains(QStringLiteral("Showing main window"))
                || first.process().state() == QProcess::NotRunning;
        }),
            "the first start showed no window");
        QCOMPARE(call(client, QStringLiteral("/"), Service, QStringLiteral("quit")).type(),
            QDBusMessage::ReplyMessage);
        QVERIFY(first.process().waitForFinished(left()));
        QCOMPARE(first.process().exitCode(), 0);
    }
    // What it holds and an older build's files beside, all with the row's modes.
    const QString data = app.filePath(QStringLiteral("data"));
    const QString logs = app.filePath(QStringLiteral("logs"));
    const QList<QPair<QString, mode_t>> olderBuild {
        { data, folderMode },
        { data + QStringLiteral("/forms"), folderMode },
        { data + QStringLiteral("/forms/page_1.png"), fileMode },
        { data + QStringLiteral("/prescriptionInkLayer.png"), fileMode },
        { logs, folderMode },
        { logs + QStringLiteral("/Vardeon_1.0.0_")
                + QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"))
                + QStringLiteral(".log"),
            fileMode },
    };
    QVERIFY(makeEntries(olderBuild));
    for (const QString &folder : { data, logs }) {
        QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const mode_t mode = it.fileInfo().isDir() ? folderMode : fileMode;
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        }
    }
    QDBusServiceWatcher watcher(Service, client, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registrations(&watcher, &QDBusServiceWatcher::serviceRegistered);

    // The program goes after the disk answers again: one that the frozen disk holds cannot end.
    std::unique_ptr<Driver> driver;
    FrozenDisk frozen(app.appDir());
    QVERIFY(frozen.isFrozen());
    driver = std::make_unique<Driver>(tablet.program());
    QProcess &program = driver->process();
    QVERIFY(program.waitForStarted());
    QVERIFY2(waitFor([&] { return registrations.count() == 1 || program.state() == QProcess::NotRunning; }),
        "the program took no bus name while its disk was frozen");
    QVERIFY2(registrations.count() == 1,
        qPrintable(QStringLiteral("the program ended while its disk was frozen; it wrote: ")
            + QString::fromLocal8Bit(program.readAllStandardError().right(2000))));
    // The keyboard of the first page answers: the pages are built and the event loop runs.
    QVERIFY2(waitFor([&] {
        return call(client, QStringLiteral("/yomokeyboard"), KeyboardInterface,
                   QStringLiteral("keyboardVisible"))
                   .arguments()
                   .value(0)
            == QVariant(false);
    }),
        "the first page did not answer while the disk was frozen");
    QVERIFY(frozen.isFrozen());

    frozen.thaw();
    QVERIFY2(waitFor([&] { return app.logText().count(QStringLiteral("Showing main window")) == 2; }),
        "no window shown once the disk answered");
    QVERIFY2(waitFor([&] {
        return openEntries({ data, logs }).isEmpty();
    }),
        qPrintable(QStringLiteral("still open to other accounts: ")
            + openEntries({ data, logs }).join(QLatin1Char(' '))));
    for (const auto &entry : olderBuild)
        QVERIFY2(modeOf(entry.first) == (entry.second & 0700), qPrintable(entry.first));
    QVERIFY2(!app.logText().contains(QStringLiteral("could be closed to other accounts")),
        qPrintable(app.logText()));

    QCOMPARE(call(client, QStringLiteral("/"), Service, QStringLiteral("quit")).type(),
        QDBusMessage::ReplyMessage);
    QVERIFY(program.waitForFinished(left()));
    QCOMPARE(program.exitCode(), 0);
}

// An entry that cannot be closed (root may not change an immutable file's mode) leaves the rest
// closed and is said in the day's log, where the device's people look.
void TestStartup::folderThatStaysOpenIsLogged()
{
    TabletOnOwnDisk tablet;
    if (!tablet.skip().isEmpty())
        QSKIP(qPrintable(tablet.skip()));
    QVERIFY2(tablet.error().isEmpty(), qPrintable(tablet.error()));
    const TempAppDir &app = tablet.app();
    const QString data = app.filePath(QStringLiteral("data"));
    const QString fixed = data + QStringLiteral("/fixed.png");
    const QString other = data + QStringLiteral("/other.png");
    QVERIFY(makeEntries({ { data, 0755 }, { fixed, 0644 }, { other, 0644 } }));
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), fixed }), 0);

    Driver driver(tablet.program());
    QVERIFY(driver.process().waitForStarted());
    const QString said
        = QStringLiteral("runApplication: not everything in %1/ could be closed to other accounts").arg(data);
    QTRY_VERIFY_WITH_TIMEOUT(app.logText().contains(QStringLiteral("Showing main window"))
            || driver.process().state() == QProcess::NotRunning,
        60000);
    // The walk is done by the time the window shows (it began before the start), or soon after.
    QTRY_VERIFY2(app.logText().contains(said),
        qPrintable(app.logText().right(3000) + QStringLiteral("\nstandard error: ")
            + QString::fromLocal8Bit(driver.process().readAllStandardError().right(2000))));
    QCOMPARE(modeOf(data), mode_t(0700));
    QCOMPARE(modeOf(other), mode_t(0600));
    QCOMPARE(modeOf(fixed), mode_t(0644));
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), fixed }), 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
