#include "childprocess.h"
#include "filebytes.h"
#include "guardfolder.h"
#include "vardeonguard.h"
#include "vocabulary.h"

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

// Where Qt keeps the key file of an object of that kind ("qipc_sharedmemory_",
// "qipc_systemsem_") and key when nothing else is said: in the shared temporary folder.
QString sharedTempKeyFile(const QString &prefix, const QString &key)
{
    QString name = prefix;
    for (const QChar ch : key) {
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')))
            name += ch;
    }
    name += QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    return QDir::tempPath() + QLatin1Char('/') + name;
}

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
        names << sharedTempKeyFile(QStringLiteral("qipc_sharedmemory_"),
            generateKeyHash(GuardKey, QStringLiteral("_sharedMemKey"), QCryptographicHash::Sha1))
              << sharedTempKeyFile(QStringLiteral("qipc_systemsem_"),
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
    // in the shared temporary folder that older builds used, and at the name in the runtime folder.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("planted");
    const QString oldName = QDir::tempPath() + QStringLiteral("/vardeon-%1").arg(::geteuid());
    const QString newName = GuardFolder::path();
    for (const QString &name : { oldName, newName }) {
        const char *place = name == oldName ? "temporary folder" : "runtime folder";
        QTest::addRow("%s, another account's folder", place) << name << QStringLiteral("foreign folder");
        QTest::addRow("%s, link to a folder", place) << name << QStringLiteral("link");
        QTest::addRow("%s, plain file", place) << name << QStringLiteral("file");
    }
}

void TestGuard::plantedGuardFolderNeitherStopsAStartNorIsFollowed()
{
    QFETCH(QString, name);
    QFETCH(QString, planted);
    QVERIFY2(!name.isEmpty(), "the test needs XDG_RUNTIME_DIR");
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
    // The guard lies in the runtime folder, in a folder of this user's own.
    QCOMPARE(::lstat(QFile::encodeName(GuardFolder::path()).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    // Another account's folder is moved out of the way with what it holds, not emptied.
    if (planted == QLatin1String("foreign folder") && name == GuardFolder::path()) {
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
    // A runtime folder that another account could write to, or none: no folder is used in its
    // place, the program says why and ends with a failure.
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("unset") << QString() << QByteArray("XDG_RUNTIME_DIR names no folder");
    QTest::newRow("relative") << QStringLiteral("runtime") << QByteArray("XDG_RUNTIME_DIR names no folder");
    QTest::newRow("open to the group") << QStringLiteral("group") << QByteArray("is not this user's own");
    QTest::newRow("another account's") << QStringLiteral("foreign") << QByteArray("is not this user's own");
    QTest::newRow("a link") << QStringLiteral("link") << QByteArray("cannot be opened as a folder");
}

void TestGuard::unusableRuntimeFolderStopsTheProgramWithItsReason()
{
    QFETCH(QString, runtime);
    QFETCH(QByteArray, reason);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtime == QLatin1String("runtime")) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    } else if (!runtime.isEmpty()) {
        const QString folder = scratch.filePath(runtime);
        const QString own = scratch.filePath(QStringLiteral("own"));
        QCOMPARE(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
        if (runtime == QLatin1String("link")) {
            QVERIFY(QFile::link(own, folder));
        } else {
            QCOMPARE(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
            if (runtime == QLatin1String("group"))
                QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
            else
                QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("VARDEON_BINARY"), QStringList());
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QByteArray said = program.readAllStandardError();
    QVERIFY2(said.contains(reason), said.constData());
    QVERIFY2(!said.contains("another instance"), said.constData());
    // Nothing was made in the folders that were refused.
    if (runtime == QLatin1String("link") || runtime == QLatin1String("group"))
        QVERIFY(!QFileInfo::exists(scratch.filePath(runtime) + QStringLiteral("/vardeon-guard")));
}

QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
