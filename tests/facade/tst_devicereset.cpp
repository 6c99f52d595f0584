// What reconfiguration, factory reset and data wipe remove: exactly the part of the application's
// folders they name, never what a link points at.
#include "devicereset.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes the parent folders first, then writes one byte. It is true only when the file opened and
// exactly that one byte was written.
bool touch(const QString &path)
{
    // The mkpath result is ignored; a folder that could not be made shows up as a failed open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Every file and link below root, relative, without following links.
QStringList entries(const QString &root)
{
    QStringList found;
    // Hidden and system entries are listed too, so no leftover escapes the comparison;
    // NoDotAndDotDot keeps "." and ".." out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Real folders are skipped, but a link to a folder is kept, so a folder link such as
        // data/forms counts as an entry of its own.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            continue;
        found << QDir(root).relativeFilePath(it.filePath());
    }
    // Sorted so that the result can be compared with the sorted expected lists whatever the order
    // of the walk.
    found.sort();
    return found;
}

} // namespace

class TestDeviceReset : public QObject
{
    Q_OBJECT

private slots:
    void removes_data();
    void removes();
};

void TestDeviceReset::removes_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("left");
    // What no target removes: the conf device ini, a file in a subfolder of data that no rule
    // names, a data file without an extension, and everything outside the application folder.
    const QStringList always { QStringLiteral("app/conf/Vardeon_device.ini"),
        QStringLiteral("app/data/keep/k.jbin"), QStringLiteral("app/data/noending"),
        QStringLiteral("outside/secret.txt"), QStringLiteral("outside/shelf/book.jbin") };
    // The whole tree as made by removes(), expected when the target is not one of the three known
    // ones.
    const QStringList untouched = QStringList(always)
        << QStringLiteral("app/conf/Vardeon.cbin") << QStringLiteral("app/conf/Vardeon_stats.ini")
        << QStringLiteral("app/data/MasterData.bin") << QStringLiteral("app/data/admissionOrders/7.ajbin")
        << QStringLiteral("app/data/commandQueue/c.tar.gz") << QStringLiteral("app/data/forms")
        << QStringLiteral("app/data/link.jbin") << QStringLiteral("app/data/prescriptionOrders/p.sbin")
        << QStringLiteral("app/data/printQueue/page.png") << QStringLiteral("app/data/residents/r.ajbin")
        << QStringLiteral("app/data/users.jbin") << QStringLiteral("app/data/UserGuide/guide.pdf");
    // Reconfiguration keeps the settings and stats files, the command and print queues, the
    // residents and the user guide. It removes users.jbin, MasterData.bin, both order folders, the
    // file link and the folder link.
    QStringList reconfigured = QStringList(always)
        << QStringLiteral("app/conf/Vardeon.cbin") << QStringLiteral("app/conf/Vardeon_stats.ini")
        << QStringLiteral("app/data/commandQueue/c.tar.gz") << QStringLiteral("app/data/printQueue/page.png")
        << QStringLiteral("app/data/residents/r.ajbin") << QStringLiteral("app/data/UserGuide/guide.pdf");
    QStringList sorted = untouched;
    sorted.sort();
    reconfigured.sort();
    // A factory reset and an erase of all data also take the settings, stats, queue, residents and
    // guide files, which leaves only the always list.
    QStringList wiped = always;
    wiped.sort();
    QTest::newRow("reconfigure") << int(Reconfigure) << true << reconfigured;
    QTest::newRow("factory reset") << int(FactoryReset) << true << wiped;
    QTest::newRow("erase all data") << int(EraseAllData) << true << wiped;
    // Targets 0 and 4 lie outside the three known ones, so removeFiles must report false and leave
    // everything in place.
    QTest::newRow("target 0") << 0 << false << sorted;
    QTest::newRow("target 4") << 4 << false << sorted;
}

void TestDeviceReset::removes()
{
    QFETCH(int, target);
    QFETCH(bool, done);
    QFETCH(QStringList, left);
    // The QTemporaryDir removes its tree when it goes out of scope, so no row sees the files of
    // another.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    // The data path ends in a slash, both for DeviceReset and for the file names joined to it
    // below.
    const QString data = root + QStringLiteral("/app/data/");
    for (const char *file :
        { "app/conf/Vardeon.cbin", "app/conf/Vardeon_stats.ini", "app/conf/Vardeon_device.ini",
            "app/data/users.jbin", "app/data/MasterData.bin", "app/data/noending", "app/data/keep/k.jbin",
            "app/data/prescriptionOrders/p.sbin", "app/data/admissionOrders/7.ajbin",
            "app/data/residents/r.ajbin", "app/data/UserGuide/guide.pdf", "app/data/printQueue/page.png",
            "app/data/commandQueue/c.tar.gz", "outside/secret.txt", "outside/shelf/book.jbin" })
        QVERIFY(touch(root + QLatin1Char('/') + QLatin1String(file)));
    // A link to a file outside and a folder that is a link to a folder outside.
    QVERIFY(QFile::link(root + QStringLiteral("/outside/secret.txt"), data + QStringLiteral("link.jbin")));
    // Both links point outside the application folder. The expected lists still hold
    // outside/secret.txt and outside/shelf/book.jbin, so removing a link must not touch what it
    // points at.
    QVERIFY(QFile::link(root + QStringLiteral("/outside/shelf"), data + QStringLiteral("forms")));

    // The reset is given the data folder, the settings file and the stats file. The conf device
    // ini is not passed, which is why it stays for every target.
    const DeviceReset reset(data, root + QStringLiteral("/app/conf/Vardeon.cbin"),
        root + QStringLiteral("/app/conf/Vardeon_stats.ini"));
    // The return value says whether the target was recognised; the remaining tree is checked for
    // every row, including the refused ones.
    QCOMPARE(reset.removeFiles(ReconfigureTarget(target)), done);
    QCOMPARE(entries(root), left);
}

QTEST_GUILESS_MAIN(TestDeviceReset)
#include "tst_devicereset.moc"
