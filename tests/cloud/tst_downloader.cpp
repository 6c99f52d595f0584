// The file downloader: a file that exists counts as downloaded, a failed transfer leaves no file
// (and keeps an older complete one), two asks for one file share one transfer, and the target
// never leaves the data folder. The last step, putting the file in place, runs off the thread of
// the downloader, and the file is reported only once it is in place.
#include "asyncdownloader.h"
#include "fakecareserver.h"
#include "freezableappdir.h"
#include "frozendisk.h"
#include "heldtasks.h"
#include "logcapture.h"
#include "platformpaths.h"
#include "tempappdir.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// How long a transfer's end is awaited: a TLS exchange of an instrumented build on a busy
// two-core machine can take longer than QSignalSpy's 5 s (the wait ends with the signal).
constexpr int kTransferWaitMs = 30000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TstDownloader : public QObject
{
    Q_OBJECT

private:
    struct Setup
    {
        TempAppDir app;
        FakeCareServer server;
        AsyncDownloader downloader { QStringLiteral("/forms") };
        // The signals carry the path as built: "<data>/" + "/forms" + "/" + file name.
        QString forms() const { return app.filePath(QStringLiteral("data/")) + QStringLiteral("/forms"); }
        QString url(const QString &path) const { return server.url(path).toString(); }
    };

private slots:
    void newDataFolderIsTheOwnersAlone()
    {
        TempAppDir app;
        const QString data = app.filePath(QStringLiteral("data"));
        QVERIFY(!QFileInfo::exists(data) || QDir(data).removeRecursively());
        AsyncDownloader downloader { QStringLiteral("/forms") };
        const QFileDevice::Permissions ownerOnly
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (const QString &folder : { data, data + QStringLiteral("/forms") }) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            const QFileDevice::Permissions others = QFile::permissions(folder)
                & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
            QVERIFY2(others == 0, qPrintable(folder));
            QVERIFY(QFile::permissions(folder) & ownerOnly);
        }
    }

    void existingFileIsReportedAtOnceWithoutARequest()
    {
        Setup s;
        QVERIFY(s.server.start());
        QVERIFY(writeFile(s.forms() + QStringLiteral("/Prescription/P1.png"), "old"));
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        s.downloader.downloadFile(QUrl(s.url(QStringLiteral("/bg/p1.png"))),
            QStringLiteral("Prescription/P1.png"), QStringLiteral("P1"), false);
        QCOMPARE(done.count(), 1); // within the call
        QCOMPARE(done.first().at(0).toString(), s.forms() + QStringLiteral("/Prescription/P1.png"));
        QCOMPARE(done.first().at(1).toString(), QStringLiteral("P1"));
        QCOMPARE(s.server.requestCount(), 0);
    }

    void downloadsAndReplacesWhenForced_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("forced over an existing file") << true;
    }

    void downloadsAndReplacesWhenForced()
    {
        QFETCH(bool, existing);
        Setup s;
        QVERIFY(s.server.start());
        const QByteArray content = QByteArray(300 * 1024, 'a') + "end";
        s.server.setFile(QStringLiteral("/bg/p1.png"), content);
        const QString target = s.forms() + QStringLiteral("/P1.png");
        if (existing)
            QVERIFY(writeFile(target, "old"));
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&s.downloader, &AsyncDownloader::failed);
        s.downloader.downloadFile(QUrl(s.url(QStringLiteral("/bg/p1.png"))), QStringLiteral("P1.png"),
            QStringLiteral("key-1"), existing);
        QVERIFY(done.wait(kTransferWaitMs));
        QCOMPARE(done.first().at(0).toString(), target);
        QCOMPARE(done.first().at(1).toString(), QStringLiteral("key-1"));
        QCOMPARE(readAll(target), content);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(s.server.requests().first().header("User-Agent").left(11), QByteArray("Mozilla/5.0"));
        QCOMPARE(
            filesIn(s.forms()), QStringList { QStringLiteral("P1.png") }); // no temporary file left behind
    }

    void failedTransferLeavesNoFile_data()
    {
        // 0 404, 1 cut mid-body, 2 500 with a body, 3 untrusted server, 4 300 with a body
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("existing");
        QTest::newRow("404") << 0 << false;
        QTest::newRow("cut mid-body") << 1 << false;
        QTest::newRow("server error page") << 2 << false;
        QTest::newRow("untrusted server") << 3 << false;
        QTest::newRow("multiple choices, no redirect") << 4 << false;
        QTest::newRow("cut mid-body keeps the older file") << 1 << true;
    }

    void failedTransferLeavesNoFile()
    {
        QFETCH(int, kind);
        QFETCH(bool, existing);
        Setup s;
        QVERIFY(s.server.start(kind == 3 ? FakeCareServer::Certificate::UntrustedAuthority
                                         : FakeCareServer::Certificate::Trusted));
        const FakeCareServer::Response responses[] = { FakeCareServer::Response::httpError(404),
            FakeCareServer::Response::cut(QByteArray(256 * 1024, 'x')),
            FakeCareServer::Response::httpError(500, "<html>error page</html>"),
            FakeCareServer::Response::file("x"),
            FakeCareServer::Response::httpError(300, "<html>pick one</html>") };
        s.server.setPathResponse(QStringLiteral("/f.tar.gz"), responses[kind]);
        const QString target = s.forms() + QStringLiteral("/f.tar.gz");
        if (existing)
            QVERIFY(writeFile(target, "complete older file"));
        LogCapture log;
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&s.downloader, &AsyncDownloader::failed);
        s.downloader.downloadFile(QUrl(s.url(QStringLiteral("/f.tar.gz"))), QStringLiteral("f.tar.gz"),
            QStringLiteral("cmd-7"), true);
        QVERIFY(failed.wait(kTransferWaitMs));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.first().at(0).toString(), target);
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("cmd-7"));
        QVERIFY(!failed.first().at(2).toString().isEmpty());
        QVERIFY(log.count(QtCriticalMsg, QStringLiteral("error in downloading file requested")) >= 1);
        QCOMPARE(filesIn(s.forms()), existing ? QStringList { QStringLiteral("f.tar.gz") } : QStringList {});
        if (existing)
            QCOMPARE(readAll(target), QByteArray("complete older file"));

        // Asked again without force, the file is fetched, since nothing counts as downloaded.
        if (!existing && kind != 3) {
            s.server.setFile(QStringLiteral("/f.tar.gz"), "whole");
            s.downloader.downloadFile(QUrl(s.url(QStringLiteral("/f.tar.gz"))), QStringLiteral("f.tar.gz"),
                QStringLiteral("cmd-7"), false);
            QVERIFY(done.wait(kTransferWaitMs));
            QCOMPARE(readAll(target), QByteArray("whole"));
        }
    }

    void downloadPastTheSizeLimitIsStoppedAndDeleted_data()
    {
        QTest::addColumn<int>("limitMegabytes"); // 0: not configured
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        const int megabyte = 1024 * 1024;
        QTest::newRow("at the configured limit") << 1 << megabyte << true;
        QTest::newRow("past the configured limit") << 1 << megabyte + 1 << false;
        QTest::newRow("past the default limit of 50 MB") << 0 << 50 * megabyte + 1 << false;
    }

    void downloadPastTheSizeLimitIsStoppedAndDeleted()
    {
        QFETCH(int, limitMegabytes);
        QFETCH(int, size);
        QFETCH(bool, kept);
        TempAppDir app;
        if (limitMegabytes > 0) {
            QVERIFY(writeFile(app.filePath(QStringLiteral("conf/Vardeon_device.ini")),
                QStringLiteral("[downloads]\nmaxMegabytes=%1\n").arg(limitMegabytes).toUtf8()));
        }
        FakeCareServer server;
        QVERIFY(server.start());
        server.setFile(QStringLiteral("/big.tar.gz"), QByteArray(size, 'b'));
        AsyncDownloader downloader(QStringLiteral("/forms"));
        const QString forms = app.filePath(QStringLiteral("data/")) + QStringLiteral("/forms");
        QSignalSpy done(&downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&downloader, &AsyncDownloader::failed);
        downloader.downloadFile(QUrl(server.url(QStringLiteral("/big.tar.gz")).toString()),
            QStringLiteral("big.tar.gz"), QStringLiteral("COMAD1"), true);
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, kTransferWaitMs);
        QCOMPARE(done.count(), kept ? 1 : 0);
        QCOMPARE(failed.count(), kept ? 0 : 1);
        if (kept) {
            QCOMPARE(QFileInfo(forms + QStringLiteral("/big.tar.gz")).size(), qint64(size));
            return;
        }
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("COMAD1"));
        QVERIFY2(failed.first().at(2).toString().contains(QLatin1String("size limit")),
            qPrintable(failed.first().at(2).toString()));
        // Nothing of what was written stays, not even the temporary file.
        QTRY_COMPARE(filesIn(forms), QStringList());
    }

    void twoAsksForOneFileShareOneTransfer()
    {
        Setup s;
        QVERIFY(s.server.start());
        s.server.setPathResponse(
            QStringLiteral("/a.png"), FakeCareServer::Response::file("shared").delayed(200));
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        s.downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/a.png"))), QStringLiteral("a.png"), QStringLiteral("first"), false);
        s.downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/a.png"))), QStringLiteral("a.png"), QStringLiteral("second"), false);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, kTransferWaitMs);
        QCOMPARE(done.at(0).at(1).toString(), QStringLiteral("first"));
        QCOMPARE(done.at(1).at(1).toString(), QStringLiteral("second"));
        QCOMPARE(s.server.requestCount(), 1);
        QCOMPARE(readAll(s.forms() + QStringLiteral("/a.png")), QByteArray("shared"));
    }

    void redirects_data()
    {
        QTest::addColumn<bool>("toPlainHttp");
        QTest::newRow("to https") << false;
        QTest::newRow("to plain http is not followed") << true;
    }

    void redirects()
    {
        QFETCH(bool, toPlainHttp);
        Setup s;
        QVERIFY(s.server.start());
        s.server.setFile(QStringLiteral("/real.png"), "moved");
        const QByteArray location = toPlainHttp
            ? QStringLiteral("http://127.0.0.1:%1/real.png").arg(s.server.port()).toUtf8()
            : s.url(QStringLiteral("/real.png")).toUtf8();
        s.server.setPathResponse(QStringLiteral("/old.png"), FakeCareServer::Response::redirect(location));
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&s.downloader, &AsyncDownloader::failed);
        s.downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/old.png"))), QStringLiteral("r.png"), QStringLiteral("r"), false);
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, kTransferWaitMs);
        QCOMPARE(done.count(), toPlainHttp ? 0 : 1);
        QCOMPARE(readAll(s.forms() + QStringLiteral("/r.png")),
            toPlainHttp ? QByteArray("<missing>") : QByteArray("moved"));
    }

    void requestsThatNeverStart_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("failedSignals");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("invalid URL") << "http://[::1"
                                     << "x.png" << 0 << "invalid URL detected,";
        QTest::newRow("missing sub-folder") << ""
                                            << "nofolder/x.png" << 0 << "";
        QTest::newRow("outside the data folder")
            << ""
            << "../../outside.png" << 1 << "download refused, target outside the data folder";
    }

    void requestsThatNeverStart()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(int, failedSignals);
        QFETCH(QString, logLine);
        Setup s;
        QVERIFY(s.server.start());
        LogCapture log;
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&s.downloader, &AsyncDownloader::failed);
        s.downloader.downloadFile(
            QUrl(url.isEmpty() ? s.url(QStringLiteral("/x.png")) : url), fileName, QStringLiteral("k"), true);
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), failedSignals);
        if (!logLine.isEmpty())
            QCOMPARE(log.count(QtWarningMsg, logLine), 1);
        QCOMPARE(s.server.connectionCount(), 0);
        QVERIFY(!QFile::exists(s.app.filePath(QStringLiteral("outside.png"))));
    }

    // The downloader's thread never waits for the sync and rename: the signal comes after them, for
    // every ask that joined meanwhile, and finds the whole file in place.
    void fileIsReportedOnlyOnceItIsInPlace()
    {
        Setup s;
        QVERIFY(s.server.start());
        HeldTasks held;
        AsyncDownloader downloader(QStringLiteral("/forms"), nullptr, FileWrites(held.runner()));
        const QByteArray content = QByteArray(200 * 1024, 'c') + "end";
        s.server.setFile(QStringLiteral("/p.png"), content);
        const QString target = s.forms() + QStringLiteral("/p.png");
        QVERIFY(writeFile(target, "old"));
        QSignalSpy failed(&downloader, &AsyncDownloader::failed);
        QList<QPair<QString, QByteArray>> reports; // key, the file as the signal found it
        connect(&downloader, &AsyncDownloader::downloaded, this,
            [&reports](const QString &path, const QString &key) {
                reports.append({ key, readAll(path) });
            });
        downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/p.png"))), QStringLiteral("p.png"), QStringLiteral("first"), true);
        QTRY_COMPARE_WITH_TIMEOUT(held.tasks.size(), 1, kTransferWaitMs);

        // All bytes arrived; the file is not in place yet and nothing was reported.
        QCoreApplication::processEvents();
        QVERIFY(reports.isEmpty());
        QCOMPARE(readAll(target), QByteArray("old"));
        // An ask for the same file meanwhile joins: no second transfer, no second write.
        downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/p.png"))), QStringLiteral("p.png"), QStringLiteral("second"), true);
        QCOMPARE(s.server.requestCount(), 1);
        QCOMPARE(held.tasks.size(), 1);

        held.runAll();
        QCOMPARE(readAll(target), content);
        QVERIFY(reports.isEmpty()); // reported on the downloader's thread, after the write
        QTRY_COMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0), qMakePair(QStringLiteral("first"), content));
        QCOMPARE(reports.at(1), qMakePair(QStringLiteral("second"), content));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(filesIn(s.forms()), QStringList { QStringLiteral("p.png") });
    }

    // Stopped before the data folder is removed: a transfer under way and a file still to be put
    // in place leave nothing in the folder, nothing is reported downloaded, and a later ask fails
    // at once without a request.
    void stopLeavesNothingInTheFolder()
    {
        Setup s;
        QVERIFY(s.server.start());
        HeldTasks held;
        const FileWrites writes(held.runner());
        AsyncDownloader downloader(QStringLiteral("/forms"), nullptr, writes);
        s.server.setFile(QStringLiteral("/arrived.png"), "arrived");
        s.server.setPathResponse(
            QStringLiteral("/slow.png"), FakeCareServer::Response::file("slow").delayed(60000));
        QSignalSpy downloaded(&downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&downloader, &AsyncDownloader::failed);
        downloader.downloadFile(QUrl(s.url(QStringLiteral("/arrived.png"))), QStringLiteral("arrived.png"),
            QStringLiteral("a"), true);
        QTRY_COMPARE_WITH_TIMEOUT(held.tasks.size(), 1, kTransferWaitMs);
        downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/slow.png"))), QStringLiteral("slow.png"), QStringLiteral("s"), true);
        QTRY_COMPARE_WITH_TIMEOUT(s.server.requestCount(), 2, kTransferWaitMs);

        downloader.stop();
        QVERIFY(writes.stop(0));
        held.runAll();
        QCOMPARE(filesIn(s.forms()), QStringList());
        downloader.downloadFile(QUrl(s.url(QStringLiteral("/arrived.png"))), QStringLiteral("later.png"),
            QStringLiteral("l"), true);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("l"));
        QCoreApplication::processEvents();
        QCOMPARE(downloaded.count(), 0);
        QCOMPARE(s.server.requestCount(), 2);
        QCOMPARE(filesIn(s.forms()), QStringList());
    }

    // A file that cannot be put in place (here a folder took its name) is reported as failed,
    // never as downloaded.
    void fileThatCannotBePutInPlaceIsReportedAsFailed()
    {
        Setup s;
        QVERIFY(s.server.start());
        HeldTasks held;
        AsyncDownloader downloader(QStringLiteral("/forms"), nullptr, FileWrites(held.runner()));
        s.server.setFile(QStringLiteral("/p.png"), "content");
        const QString target = s.forms() + QStringLiteral("/p.png");
        QSignalSpy done(&downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&downloader, &AsyncDownloader::failed);
        LogCapture log;
        downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/p.png"))), QStringLiteral("p.png"), QStringLiteral("k"), true);
        QTRY_COMPARE_WITH_TIMEOUT(held.tasks.size(), 1, kTransferWaitMs);
        QVERIFY(QDir().mkpath(target + QStringLiteral("/in-the-way")));
        held.runAll();
        QVERIFY(failed.wait(kTransferWaitMs));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), target);
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("k"));
        QCOMPARE(failed.first().at(2).toString(), QStringLiteral("the file could not be written"));
        QCOMPARE(done.count(), 0);
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("error in downloading file requested")), 1);
        QCOMPARE(filesIn(s.forms()), QStringList()); // no temporary file left behind

        // The next ask is a new transfer.
        QVERIFY(QDir(target).removeRecursively());
        downloader.downloadFile(
            QUrl(s.url(QStringLiteral("/p.png"))), QStringLiteral("p.png"), QStringLiteral("k"), true);
        QTRY_COMPARE_WITH_TIMEOUT(held.tasks.size(), 1, kTransferWaitMs);
        held.runAll();
        QVERIFY(done.wait(kTransferWaitMs));
        QCOMPARE(readAll(target), QByteArray("content"));
    }

    void destroyedWhileTheFileIsPutInPlace_data()
    {
        QTest::addColumn<bool>("reportQueued");
        QTest::newRow("before the write") << false;
        QTest::newRow("with the report queued") << true;
    }

    // Nothing is reported to a downloader that is gone, and the complete file still lands.
    void destroyedWhileTheFileIsPutInPlace()
    {
        QFETCH(bool, reportQueued);
        Setup s;
        QVERIFY(s.server.start());
        HeldTasks held;
        auto downloader
            = std::make_unique<AsyncDownloader>(QStringLiteral("/forms"), nullptr, FileWrites(held.runner()));
        s.server.setFile(QStringLiteral("/p.png"), "content");
        bool reported = false;
        connect(downloader.get(), &AsyncDownloader::downloaded, this, [&reported] { reported = true; });
        downloader->downloadFile(
            QUrl(s.url(QStringLiteral("/p.png"))), QStringLiteral("p.png"), QStringLiteral("k"), true);
        QTRY_COMPARE_WITH_TIMEOUT(held.tasks.size(), 1, kTransferWaitMs);
        if (reportQueued) {
            held.runAll();
            downloader.reset();
        } else {
            downloader.reset();
            // On another thread, as on the tablet.
            QThreadPool::globalInstance()->start(held.tasks.takeFirst());
            QVERIFY(QThreadPool::globalInstance()->waitForDone(kTransferWaitMs));
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!reported);
        QCOMPARE(readAll(s.forms() + QStringLiteral("/p.png")), QByteArray("content"));
    }

    // The data folder's disk takes no writes while files arrive: the downloader's thread goes on
    // (a large file's bytes handed to the disk's writes, as many as may wait for them; a small
    // file taken whole), nothing is reported meanwhile, and once the disk answers both files land
    // whole and are reported.
    void frozenDiskHoldsNoCaller()
    {
        FreezableAppDir app(64);
        if (!app.skip().isEmpty())
            QSKIP(qPrintable(app.skip()));
        QVERIFY2(app.error().isEmpty(), qPrintable(app.error()));
        PlatformPaths::setApplicationDir(app.appDir());
        const std::shared_ptr<void> restore(
            nullptr, [](void *) { PlatformPaths::setApplicationDir(QString()); });
        FakeCareServer server;
        QVERIFY(server.start());
        const auto contentOf = [](int size) {
            QByteArray content(size, 'f');
            for (int i = 0; i < size; i += 4096)
                content[i] = char('a' + (i / 4096) % 26);
            return content;
        };
        const QByteArray large = contentOf(int(8 * AsyncDownloader::WaitingBoundBytes));
        const QByteArray small = contentOf(int(AsyncDownloader::WaitingBoundBytes / 4));
        server.setFile(QStringLiteral("/large.png"), large);
        server.setFile(QStringLiteral("/small.png"), small);
        const FileWrites writes;
        AsyncDownloader downloader(QStringLiteral("/forms"), nullptr, writes);
        const QString forms = app.appDir() + QStringLiteral("/data/forms");
        QSignalSpy done(&downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&downloader, &AsyncDownloader::failed);
        bool smallArrived = false;
        connect(&downloader, &AsyncDownloader::downloadProgress, this,
            [&smallArrived, &small](qlonglong bytes, qlonglong total) {
                smallArrived = smallArrived || (total == small.size() && bytes == total);
            });
        {
            FrozenDisk frozen(app.appDir());
            QVERIFY(frozen.isFrozen());
            const ThawGuard guard(frozen, 15000);
            downloader.downloadFile(QUrl(server.url(QStringLiteral("/large.png")).toString()),
                QStringLiteral("large.png"), QStringLiteral("L"), true);
            downloader.downloadFile(QUrl(server.url(QStringLiteral("/small.png")).toString()),
                QStringLiteral("small.png"), QStringLiteral("S"), true);
            // One write of each file waits for the disk: the large one's first bytes, the small
            // one's commit.
            QTRY_VERIFY_WITH_TIMEOUT(
                (smallArrived && writes.pending().size() == 2) || guard.thawed(), kTransferWaitMs);
            QVERIFY2(!guard.thawed(), "the downloader held its thread while the disk took no writes");
            QCoreApplication::processEvents();
            QCOMPARE(done.count(), 0);
            QCOMPARE(failed.count(), 0);
            QCOMPARE(filesIn(forms), QStringList());
        }
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 2, kTransferWaitMs);
        QCOMPARE(done.count(), 2);
        QCOMPARE(readAll(forms + QStringLiteral("/large.png")), large);
        QCOMPARE(readAll(forms + QStringLiteral("/small.png")), small);
        QCOMPARE(filesIn(forms), (QStringList { QStringLiteral("large.png"), QStringLiteral("small.png") }));
    }

    // The disk lags behind and a file's last piece arrives while the downloader waits for it to
    // make room (as many bytes wait for the disk as may, the rest sits in the network's buffer):
    // the file still lands whole, with that last piece, and is reported once. Three such files at
    // once, as a form's pages come: when the last piece happens to come with the read that filled
    // what may wait, that file does not end while the downloader waits; the others do.
    void lastPieceArrivingWhileTheDiskMakesRoomLands()
    {
        Setup s;
        QVERIFY(s.server.start());
        HeldTasks held;
        AsyncDownloader downloader(QStringLiteral("/forms"), nullptr, FileWrites(held.runner()));
        QSignalSpy done(&downloader, &AsyncDownloader::downloaded);
        QSignalSpy failed(&downloader, &AsyncDownloader::failed);
        // More than may wait for the disk, by what the network's buffer holds; each a byte longer
        // than the one before, which tells their ends apart.
        const int files = 3;
        QVector<QByteArray> contents;
        for (int f = 0; f < files; ++f) {
            QByteArray content(
                int(AsyncDownloader::WaitingBoundBytes + AsyncDownloader::ReadBufferBytes) + f, 'x');
            for (int i = 0; i < content.size(); i += 1000)
                content[i] = char('a' + (f + i / 1000) % 26);
            contents << content;
            s.server.setFile(QStringLiteral("/p%1.png").arg(f), content);
        }
        // Said last by a reply's end, with the total known from the answer's length.
        QSet<qlonglong> ended;
        connect(&downloader, &AsyncDownloader::downloadProgress, this,
            [&ended](qlonglong bytes, qlonglong total) {
                if (bytes == total)
                    ended.insert(total);
            });
        for (int f = 0; f < files; ++f) {
            downloader.downloadFile(QUrl(s.url(QStringLiteral("/p%1.png").arg(f))),
                QStringLiteral("p%1.png").arg(f), QString::number(f), true);
        }
        // The disk takes nothing meanwhile: the first write of each file is held.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), files, kTransferWaitMs);
        QCOMPARE(held.tasks.size(), files);
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 0);

        held.runAll();
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), files, kTransferWaitMs);
        QCOMPARE(failed.count(), 0);
        for (int f = 0; f < files; ++f) {
            const QByteArray landed = readAll(s.forms() + QStringLiteral("/p%1.png").arg(f));
            QCOMPARE(landed.size(), contents.at(f).size());
            QVERIFY(landed == contents.at(f));
        }
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), files);
        QCOMPARE(filesIn(s.forms()),
            (QStringList { QStringLiteral("p0.png"), QStringLiteral("p1.png"), QStringLiteral("p2.png") }));
    }

    // The command runner writes beside the forms folder.
    void aNeighbouringFolderOfTheDataFolder()
    {
        Setup s;
        QVERIFY(s.server.start());
        QVERIFY(QDir().mkpath(s.app.filePath(QStringLiteral("data/commandQueue"))));
        s.server.setFile(QStringLiteral("/c.zip"), "zip");
        QSignalSpy done(&s.downloader, &AsyncDownloader::downloaded);
        s.downloader.downloadFile(QUrl(s.url(QStringLiteral("/c.zip"))),
            QStringLiteral("../commandQueue/c.zip"), QStringLiteral("c"), true);
        QVERIFY(done.wait(kTransferWaitMs));
        QCOMPARE(readAll(s.app.filePath(QStringLiteral("data/commandQueue/c.zip"))), QByteArray("zip"));
    }
};

QTEST_MAIN(TstDownloader)
#include "tst_downloader.moc"
