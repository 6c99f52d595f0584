#include "appversion.h"
#include "childprocess.h"
#include "filebytes.h"
#include "guardfolder.h"
#include "platformpaths.h"
#include "privatebus.h"
#include "tabletservice.h"
#include "tempappdir.h"
#include "vardeonguard.h"
#include "vocabulary.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString GuardKey = QStringLiteral("VardeonApplication");

// A temporary-folder cleaner as systemd-tmpfiles works: every file and link below folder goes,
// except in folders that someone holds locked.
void cleanTemporaryFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked) {
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                cleanTemporaryFolder(entry.filePath());
            else
                ::unlink(QFile::encodeName(entry.filePath()).constData());
        }
    }
    ::close(fd);
}

// A holder that claimed the guard while a second one was refused (still one at a time); it keeps
// the guard while it lives. Null when either answered otherwise.
std::unique_ptr<LineProcess> claimedOnceOnly()
{
    auto holder = std::make_unique<LineProcess>(qEnvironmentVariable("GUARD_HOLDER"));
    if (!holder->start() || holder->readLine() != QLatin1String("claimed"))
        return nullptr;
    LineProcess second(qEnvironmentVariable("GUARD_HOLDER"));
    if (!second.start() || second.readLine() != QLatin1String("refused"))
        return nullptr;
    return holder;
}

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : mode_t(0);
}

} // namespace

class TestGuard : public QObject
{
    Q_OBJECT

private slots:
    void secondGuardIsRefused();
    void secondApplicationExitsZero();
    void guardOfKilledProcessIsCleared();
    void leftoverNamedByNewKeyFileIsCleared();
    void temporaryFolderCleanerLeavesTheGuardInPlace();
    void plantedLinksNeitherStopNorHoldAStart_data();
    void plantedLinksNeitherStopNorHoldAStart();
    void stuckLockHolderDoesNotHoldAStart();
    void segmentOfAnotherProgramAtTheKeyDoesNotStopAStart();
    void plantedGuardFolderNeitherStopsAStartNorIsFollowed_data();
    void plantedGuardFolderNeitherStopsAStartNorIsFollowed();
    void unusableRuntimeFolderStopsTheProgramWithItsReason_data();
    void unusableRuntimeFolderStopsTheProgramWithItsReason();
    void startedAsAServiceWithoutALoginSession();
};

void TestGuard::secondGuardIsRefused()
{
    VardeonGuard first(GuardKey);
    QVERIFY(first.tryToRun());
    VardeonGuard second(GuardKey);
    QVERIFY(second.isAnotherRunning());
    QVERIFY(!second.tryToRun());
    // The refused guard leaves the running one's claim in place.
    QVERIFY(VardeonGuard(GuardKey).isAnotherRunning());
    first.release();
    QVERIFY(!VardeonGuard(GuardKey).isAnotherRunning());
}

void TestGuard::secondApplicationExitsZero()
{
    LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(holder.start());
    QCOMPARE(holder.readLine(), QStringLiteral("claimed"));

    QProcess second;
    second.start(qEnvironmentVariable("VARDEON_BINARY"), QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardError().contains(
        "another instance of application is running, make sure it is closed"));

    // The first instance still holds the guard.
    QVERIFY(VardeonGuard(GuardKey).isAnotherRunning());
}

void TestGuard::guardOfKilledProcessIsCleared()
{
    {
        LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
        QVERIFY(holder.start());
        QCOMPARE(holder.readLine(), QStringLiteral("claimed"));
        ::kill(pid_t(holder.process().processId()), SIGKILL);
        QVERIFY(holder.process().waitForFinished(10000));
        QCOMPARE(holder.process().exitStatus(), QProcess::CrashExit);
    }
    VardeonGuard next(GuardKey);
    QVERIFY(next.tryToRun());
}

void TestGuard::leftoverNamedByNewKeyFileIsCleared()
{
    // Qt names a segment after its key file's inode. A killed holder's segment stays; once its
    // key file is gone (a temporary folder cleared), the next key file given the same inode,
    // which file systems readily hand out again, names that segment.
    const QString keyFile = VardeonGuard::keyFile(GuardKey);
    {
        LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
        QVERIFY(holder.start());
        QCOMPARE(holder.readLine(), QStringLiteral("claimed"));
        ::kill(pid_t(holder.process().processId()), SIGKILL);
        QVERIFY(holder.process().waitForFinished(10000));
    }
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &before), 0);
    QVERIFY(QFile::remove(keyFile));

    VardeonGuard next(GuardKey);
    QVERIFY(next.tryToRun());
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &after), 0);
    if ((after.st_ino & 0xffff) != (before.st_ino & 0xffff))
        qInfo() << "the new key file got another inode: the leftover segment was not named again";
}

void TestGuard::temporaryFolderCleanerLeavesTheGuardInPlace()
{
    LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(holder.start());
    QCOMPARE(holder.readLine(), QStringLiteral("claimed"));

    cleanTemporaryFolder(QDir::tempPath());
    VardeonGuard second(GuardKey);
    QVERIFY(second.isAnotherRunning());
    QVERIFY(!second.tryToRun());
    LineProcess third(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(third.start());
    QCOMPARE(third.readLine(), QStringLiteral("refused"));
}

void TestGuard::plantedLinksNeitherStopNorHoldAStart_data()
{
    // Where links are found at the names of the guard's files, and what they lead to: nothing,
    // a file of someone else's, or a file whose key names a semaphore nobody will release.
    QTest::addColumn<bool>("inGuardFolder");
    QTest::addColumn<QString>("target");
    for (const bool inGuardFolder : { false, true }) {
        const char *place = inGuardFolder ? "guard folder" : "temporary folder";
        QTest::addRow("%s, dangling", place) << inGuardFolder << QStringLiteral("dangling");
        QTest::addRow("%s, to another file", place) << inGuardFolder << QStringLiteral("file");
        QTest::addRow("%s, to a held semaphore's file", place)
            << inGuardFolder << QStringLiteral("semaphore");
    }
}

void TestGuard::plantedLinksNeitherStopNorHoldAStart()
{
    QFETCH(bool, inGuardFolder);
    QFETCH(QString, target);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QString victim = elsewhere.filePath(QStringLiteral("nothing-here"));
    int semaphore = -1;
    // Keys are made from a file's inode and may meet one the machine uses already: the victim
    // is a file whose key is free.
    for (int attempt = 0; target != QLatin1String("dangling") && attempt < 100; ++attempt) {
        victim = elsewhere.filePath(QStringLiteral("victim%1").arg(attempt));
        QVERIFY(writeFileBytes(victim, "keep me"));
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0604), 0);
        if (target != QLatin1String("semaphore"))
            break;
        // A new semaphore's count is 0: whoever waits on it waits for ever.
        semaphore
            = ::semget(::ftok(QFile::encodeName(victim).constData(), 'Q'), 1, IPC_CREAT | IPC_EXCL | 0600);
        if (semaphore >= 0)
            break;
    }
    if (target == QLatin1String("semaphore"))
        QVERIFY(semaphore >= 0);
    const auto removeSemaphore = qScopeGuard([semaphore] {
        if (semaphore >= 0)
            ::semctl(semaphore, 0, IPC_RMID);
    });

    QStringList names;
    if (inGuardFolder) {
        GuardFolder folder;
        QVERIFY2(folder.open(), qPrintable(folder.error()));
        names << VardeonGuard::keyFile(GuardKey) << VardeonGuard::lockFile(GuardKey);
    } else {
        names << qtKeyFile(QStringLiteral("qipc_sharedmemory_"),
            generateKeyHash(GuardKey, QStringLiteral("_sharedMemKey"), QCryptographicHash::Sha1))
              << qtKeyFile(QStringLiteral("qipc_systemsem_"),
                     generateKeyHash(GuardKey, QStringLiteral("_memLockKey"), QCryptographicHash::Sha1));
    }
    for (const QString &name : qAsConst(names)) {
        QFile::remove(name);
        QVERIFY(QFile::link(victim, name));
    }

    LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(holder.start());
    QCOMPARE(holder.readLine(), QStringLiteral("claimed"));
    VardeonGuard second(GuardKey);
    QVERIFY(second.isAnotherRunning());
    if (target != QLatin1String("dangling")) {
        QCOMPARE(readFileBytes(victim), QByteArray("keep me"));
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(victim).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0604));
    }
    for (const QString &name : qAsConst(names))
        QFile::remove(name);
}

void TestGuard::stuckLockHolderDoesNotHoldAStart()
{
    // A process stopped while it held the guard's lock: starts go on without the lock.
    GuardFolder folder;
    QVERIFY2(folder.open(), qPrintable(folder.error()));
    const int fd = ::open(QFile::encodeName(VardeonGuard::lockFile(GuardKey)).constData(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const auto closeLock = qScopeGuard([fd] { ::close(fd); });
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    QVERIFY(claimedOnceOnly());
}

void TestGuard::segmentOfAnotherProgramAtTheKeyDoesNotStopAStart()
{
    // Segments are named after their key file's inode, which another program's key file can
    // share: here a segment that this process, no tablet application, holds at the guard's key.
    GuardFolder folder;
    QVERIFY2(folder.open(), qPrintable(folder.error()));
    const QString keyFile = VardeonGuard::keyFile(GuardKey);
    QFile::remove(keyFile);
    // Candidate key files stay until one names a free key, so each has an inode of its own.
    QStringList candidates;
    const auto removeCandidates = qScopeGuard([&candidates] {
        for (const QString &candidate : qAsConst(candidates))
            QFile::remove(candidate);
    });
    int segment = -1;
    for (int attempt = 0; segment < 0 && attempt < 100; ++attempt) {
        candidates << keyFile + QStringLiteral(".candidate%1").arg(attempt);
        QVERIFY(writeFileBytes(candidates.last(), QByteArray()));
        segment = ::shmget(
            ::ftok(QFile::encodeName(candidates.last()).constData(), 'Q'), 64, IPC_CREAT | IPC_EXCL | 0600);
    }
    QVERIFY(segment >= 0);
    QVERIFY(QFile::rename(candidates.takeLast(), keyFile));
    void *attached = ::shmat(segment, nullptr, 0);
    const auto removeSegment = qScopeGuard([segment, attached] {
        if (attached != reinterpret_cast<void *>(-1))
            ::shmdt(attached);
        ::shmctl(segment, IPC_RMID, nullptr);
    });
    QVERIFY(attached != reinterpret_cast<void *>(-1));

    QVERIFY(!VardeonGuard(GuardKey).isAnotherRunning());
    LineProcess holder(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(holder.start());
    QCOMPARE(holder.readLine(), QStringLiteral("claimed"));
    // Still one at a time, and the other program's segment is left as it was.
    QVERIFY(VardeonGuard(GuardKey).isAnotherRunning());
    LineProcess second(qEnvironmentVariable("GUARD_HOLDER"));
    QVERIFY(second.start());
    QCOMPARE(second.readLine(), QStringLiteral("refused"));
    struct shmid_ds info = {};
    QCOMPARE(::shmctl(segment, IPC_STAT, &info), 0);
    QCOMPARE(int(info.shm_nattch), 1);
}

void TestGuard::plantedGuardFolderNeitherStopsAStartNorIsFollowed_data()
{
    // What another account (or a slip of root's) leaves at the guard folder's name: at the name
    // in the shared temporary folder that older builds used, at the runtime folder's name and at
    // the guard folder's name in it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("planted");
    const QString oldName = QDir::tempPath() + QStringLiteral("/vardeon-%1").arg(::geteuid());
    const QString runtimeName = QDir::cleanPath(PlatformPaths::runtimeDir());
    const QString guardName = GuardFolder::path();
    for (const QString &name : { oldName, runtimeName, guardName }) {
        const char *place = name == oldName ? "temporary folder"
            : name == runtimeName           ? "runtime folder"
                                            : "guard folder";
        QTest::addRow("%s, another account's folder", place) << name << QStringLiteral("foreign folder");
        QTest::addRow("%s, link to a folder", place) << name << QStringLiteral("link");
        QTest::addRow("%s, plain file", place) << name << QStringLiteral("file");
    }
}

void TestGuard::plantedGuardFolderNeitherStopsAStartNorIsFollowed()
{
    QFETCH(QString, name);
    QFETCH(QString, planted);
    const QString oldName = QDir::tempPath() + QStringLiteral("/vardeon-%1").arg(::geteuid());
    QDir().mkpath(QFileInfo(name).path());
    const QByteArray native = QFile::encodeName(name);
    QDir(name).removeRecursively();
    QFile::remove(name);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(victim));
    QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0755), 0);
    QVERIFY(writeFileBytes(victim + QStringLiteral("/keep"), "keep me"));
    const auto removePlanted = qScopeGuard([&name] {
        QFile::remove(name);
        QDir(name).removeRecursively();
    });
    if (planted == QLatin1String("foreign folder")) {
        QCOMPARE(::mkdir(native.constData(), 0755), 0);
        QVERIFY(writeFileBytes(name + QStringLiteral("/theirs"), "theirs"));
        QCOMPARE(::chown(QFile::encodeName(name + QStringLiteral("/theirs")).constData(), 65534, 65534), 0);
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(victim, name));
    } else {
        QVERIFY(writeFileBytes(name, "not a folder"));
    }

    const std::unique_ptr<LineProcess> holder = claimedOnceOnly();
    QVERIFY(holder);
    // Nothing was made or changed through the link.
    QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("keep") });
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(victim).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0755));
    // The guard lies in the runtime folder, in a folder of this user's own; so does the runtime
    // folder.
    for (const QString &folder : { QDir::cleanPath(PlatformPaths::runtimeDir()), GuardFolder::path() }) {
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
    // Another account's folder is moved out of the way with what it holds, not emptied.
    if (planted == QLatin1String("foreign folder") && name != oldName) {
        const QStringList aside
            = QDir(QFileInfo(name).path())
                  .entryList({ QFileInfo(name).fileName() + QStringLiteral(".foreign.*") });
        QCOMPARE(aside.size(), 1);
        const QString moved = QFileInfo(name).path() + QLatin1Char('/') + aside.first();
        QCOMPARE(readFileBytes(moved + QStringLiteral("/theirs")), QByteArray("theirs"));
        QDir(moved).removeRecursively();
    }
}

void TestGuard::unusableRuntimeFolderStopsTheProgramWithItsReason_data()
{
    // The folder that holds the runtime folder ("/run" on the tablet, run/ in the device root of
    // a host build), when another account could replace what lies in it: no folder is used in
    // its place, the program says why, on its standard error stream and in its daily log, and
    // ends with a failure.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray written = "which holds the runtime folder, may be written by other accounts";
    QTest::newRow("open to the group") << QStringLiteral("group") << written;
    QTest::newRow("open to all, as /tmp") << QStringLiteral("sticky") << written;
    QTest::newRow("another account's") << QStringLiteral("foreign") << written;
    QTest::newRow("a link") << QStringLiteral("link")
                            << QByteArray("which holds the runtime folder, cannot be opened");
}

void TestGuard::unusableRuntimeFolderStopsTheProgramWithItsReason()
{
    QFETCH(QString, parent);
    QFETCH(QByteArray, reason);
    TempAppDir app;
    QVERIFY(app.isValid());
    const QString program = installTabletProgram(app);
    QVERIFY(!program.isEmpty());
    const QString run = app.deviceRoot() + QStringLiteral("/run");
    const QByteArray native = QFile::encodeName(run);
    const QString elsewhere = app.path() + QStringLiteral("/elsewhere");
    if (parent == QLatin1String("link")) {
        QCOMPARE(::mkdir(QFile::encodeName(elsewhere).constData(), 0755), 0);
        QVERIFY(QFile::link(elsewhere, run));
    } else {
        QCOMPARE(::mkdir(native.constData(), 0755), 0);
        if (parent == QLatin1String("group"))
            QCOMPARE(::chmod(native.constData(), 0775), 0);
        else if (parent == QLatin1String("sticky"))
            QCOMPARE(::chmod(native.constData(), 01777), 0);
        else
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    }

    QProcess started;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    started.setProcessEnvironment(environment);
    started.start(program, QStringList());
    QVERIFY(started.waitForFinished(30000));
    QCOMPARE(started.exitStatus(), QProcess::NormalExit);
    QCOMPARE(started.exitCode(), 1);
    const QByteArray said = started.readAllStandardError();
    QVERIFY2(said.contains(reason), said.constData());
    QVERIFY2(!said.contains("another instance"), said.constData());
    const QStringList logFiles = QDir(app.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
    QCOMPARE(logFiles.size(), 1);
    QVERIFY2(logFiles.first().startsWith(QStringLiteral("Vardeon_" VARDEON_VERSION_TEXT "_")),
        qPrintable(logFiles.first()));
    const QString log = app.logText();
    QVERIFY2(log.contains(QStringLiteral("not started, the single-instance guard cannot be used"))
            && log.contains(QString::fromUtf8(reason)),
        qPrintable(log));
    // Nothing was made in the folders that were refused.
    QVERIFY(!QFileInfo::exists(run + QStringLiteral("/vardeon")));
    QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/vardeon")));
}

void TestGuard::startedAsAServiceWithoutALoginSession()
{
    // The device's own start-up starts the application as root with a bare environment: no
    // login session, so no XDG_RUNTIME_DIR, and no TMPDIR.
    TempAppDir app;
    QVERIFY(app.isValid());
    const QString program = installTabletProgram(app);
    QVERIFY(!program.isEmpty());
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/dev"));
    QDir().mkpath(app.deviceRoot() + QStringLiteral("/tmp"));
    QVERIFY(writeFileBytes(app.deviceRoot() + QStringLiteral("/dev/fb0"), QByteArray()));
    PrivateBus bus(app.deviceRoot());
    QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("service-start"));
    QVERIFY(client.isConnected());
    const QString service = QStringLiteral("com.olvenra.vardeon");

    QProcess first;
    first.setProcessEnvironment(tabletServiceEnvironment(app, bus.address()));
    first.start(program, QStringList());
    QVERIFY(first.waitForStarted());
    const auto endFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(10000);
    });
    // Up once it owns its bus name (a start-up takes long on a loaded machine).
    QTRY_VERIFY_WITH_TIMEOUT(
        client.interface()->isServiceRegistered(service).value() || first.state() == QProcess::NotRunning,
        60000);
    QVERIFY2(first.state() == QProcess::Running,
        qPrintable(QStringLiteral("exit code %1: ").arg(first.exitCode())
            + QString::fromLocal8Bit(first.readAllStandardError()) + app.logText()));
    QCOMPARE(client.interface()->servicePid(service).value(), uint(first.processId()));
    // The name is owned before the log takes over from the standard error stream: the log line
    // follows.
    QTRY_VERIFY2_WITH_TIMEOUT(
        app.logText().contains(QStringLiteral("[INFO] Starting Vardeon")), qPrintable(app.logText()), 30000);

    // The runtime folder is the program's own, closed to every other account.
    const QString runtime = app.deviceRoot() + QStringLiteral("/run/vardeon");
    QCOMPARE(modeOf(runtime), mode_t(S_IFDIR | 0700));
    QCOMPARE(modeOf(runtime + QStringLiteral("/vardeon-guard")), mode_t(S_IFDIR | 0700));

    // A second start the same way finds the first one and ends with exit code 0.
    QProcess second;
    second.setProcessEnvironment(tabletServiceEnvironment(app, bus.address()));
    second.start(program, QStringList());
    QVERIFY(second.waitForFinished(30000));
    const QByteArray said = second.readAllStandardError();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, said.constData());
    QVERIFY2(said.contains("another instance of application is running, make sure it is closed"),
        said.constData());
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(client.interface()->servicePid(service).value(), uint(first.processId()));
}

QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
