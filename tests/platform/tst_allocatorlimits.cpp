// The allocator's limits of the tablet program: page images made and freed on many worker threads, as
// the renderer, the image decoders and the downloads make them, do not each stay resident.
#include "allocatorlimits.h"

#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <cstdlib>

class TestAllocatorLimits : public QObject
{
    Q_OBJECT

private:
    static qint64 residentKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // Each of threads pool threads, all running at the same time, makes a colour page image,
    // draws on all of it and frees it, one thread after the other.
    static void makePagesOnThreads(int threads)
    {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        QSemaphore running;
        QSemaphore go;
        QMutex turn;
        for (int t = 0; t < threads; ++t) {
            pool.start([&running, &go, &turn] {
                running.release();
                go.acquire();
                QMutexLocker locker(&turn);
                QImage page(1404, 1872, QImage::Format_ARGB32_Premultiplied);
                page.fill(Qt::white);
            });
        }
        running.acquire(threads);
        go.release(threads);
        pool.waitForDone();
    }

private slots:
    void pageImagesOfWorkerThreadsDoNotEachStayResident()
    {
        QVERIFY(AllocatorLimits::tablet().apply());
        // A large block freed before, as the program frees decoded forms and rendered pages.
        void *large = std::malloc(24 * 1024 * 1024);
        QVERIFY(large);
        static_cast<char *>(large)[0] = 1;
        std::free(large);

        const qint64 before = residentKb();
        QVERIFY(before > 0);
        makePagesOnThreads(6);
        const qint64 grown = residentKb() - before;
        // Six page images are 63 MB; made one at a time, the freed memory of at most two stays.
        QVERIFY2(grown < 22 * 1024, qPrintable(QStringLiteral("resident memory grew by %1 kB").arg(grown)));
    }
};

QTEST_GUILESS_MAIN(TestAllocatorLimits)
#include "tst_allocatorlimits.moc"
