// The cache files' writes that a crash or a power cut left unfinished: their temporary files are
// gone after the next start, while a write under way at that moment is left to finish.
#include "cloudapiengine.h"
#include "datafiles.h"
#include "epaperstats.h"
#include "filebytes.h"
#include "heldwrite.h"
#include "rmusersettings.h"
#include "tempappdir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TstCacheLeftovers : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a folder under the data folder (empty means the data folder itself) and a
    // cache file in it, so the clean-up is checked at every level where cache files are written.
    void unfinishedWritesAreClearedAtStart_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("data folder") << QString() << DataFiles::dashboard;
        QTest::newRow("order pages") << DataFiles::formsFolder << QStringLiteral("P-17.jbin");
        QTest::newRow("residents") << DataFiles::residentsFolder << QStringLiteral("R-0042.jbin");
    }

    void unfinishedWritesAreClearedAtStart()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        TempAppDir app;
        const QString dir = app.filePath(QStringLiteral("data/") + folder);
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QLatin1Char('/') + file;
        // The write runs in a child process of this test (see main); crash() stops it midway, so
        // its temporary file stays behind as after a power cut.
        HeldWrite crashed;
        QVERIFY(crashed.start(path, "old"));
        QVERIFY(crashed.crash());
        const QString leftover = crashed.temporaryFile();
        QVERIFY(QFile::exists(leftover));
        // The name shares the target's prefix but is not a write's temporary file, so the clean-up
        // must leave it alone.
        const QString lookalike = path + QStringLiteral(".backup");
        QVERIFY(writeFileBytes(lookalike, "kept"));
        // A second write is still open when the engine starts; its temporary file must survive the
        // clean-up.
        HeldWrite underWay;
        QVERIFY(underWay.start(path, "new"));
        const QString writing = underWay.temporaryFile();
        QVERIFY(QFile::exists(writing));

        epaper_settings = RMUserSettings::instance();
        epaper_stats = new EPaperStats(EPaperStats::defaultPath(), QSettings::IniFormat);
        {
            // Building the engine is what removes the leftovers, so the checks run while it
            // exists.
            CloudApiEngine engine;
            QVERIFY2(!QFile::exists(leftover), qPrintable(leftover + QStringLiteral(" is still there")));
            QVERIFY2(QFile::exists(writing), qPrintable(writing + QStringLiteral(" was removed")));
            QVERIFY(QFile::exists(lookalike));
        }
        delete epaper_stats;
        epaper_stats = nullptr;
        delete epaper_settings;
        epaper_settings = nullptr;
        // Finishing the open write after the engine is gone shows its temporary file was never
        // disturbed: the target then holds "new".
        QVERIFY(underWay.finish());
        QCOMPARE(readFileBytes(path), QByteArray("new"));
    }
};

int main(int argc, char **argv)
{
    // The same binary is started again as the child that holds a write open, which is why main is
    // written by hand instead of using QTEST_MAIN.
    if (HeldWrite::isChild(argc, argv))
        return HeldWrite::childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TstCacheLeftovers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cacheleftovers.moc"
