/*
 * Checks how PlatformPaths and ProgramFolders turn folder names into paths. It covers the
 * application-folder override that TempAppDir sets while it lives, the data folder, and the conf,
 * data and logs folders of a program folder and its sibling. It also covers absolute device paths
 * mapped under the device root, tools resolved only in the device root's bin folder, and the
 * fallback root when the environment variable is unset. Each test makes its own TempAppDir, so its
 * results depend only on that temporary folder.
 */
#include "platformpaths.h"
#include "programfolders.h"
#include "tempappdir.h"

#include <QCoreApplication>
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void applicationDirOverride()
    {
        const QString real = QCoreApplication::applicationDirPath();
        {
            TempAppDir app;
            QVERIFY(app.isValid());
            QCOMPARE(PlatformPaths::applicationDir(), app.appDir());
        }
        // The override ends with the TempAppDir's scope, and the real application folder is
        // reported again.
        QCOMPARE(PlatformPaths::applicationDir(), real);
    }

    // The data folder of a named program folder (the web manager reads the tablet application's),
    // and of the running program.
    void dataFolder()
    {
        // An explicit program folder gets "data/" appended, with a trailing slash.
        QCOMPARE(PlatformPaths::dataDir(QStringLiteral("/opt/Vardeon/bin")),
            QStringLiteral("/opt/Vardeon/bin/data/"));
        TempAppDir app;
        QVERIFY(app.isValid());
        QCOMPARE(PlatformPaths::dataDir(), app.filePath(QStringLiteral("data/")));
    }

    // The folders a program folder names, its sibling's included; a folder that cannot be told
    // (empty) names none, never the machine's root.
    void programFolders_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("sibling");
        QTest::addColumn<QString>("folder"); // the program folder as named
        QTest::addColumn<QString>("siblingFolder");
        QTest::newRow("installed") << "/opt/Vardeon/bin"
                                   << "VardeonWebManager"
                                   << "/opt/Vardeon/bin"
                                   << "/opt/VardeonWebManager/bin";
        // Doubled and trailing slashes are tidied away. A sibling with the program's own name
        // yields the same folder.
        QTest::newRow("written untidily") << "/opt//Vardeon/bin/"
                                          << "Vardeon"
                                          << "/opt/Vardeon/bin"
                                          << "/opt/Vardeon/bin";
        // An empty program folder names no folders at all, and so no sibling either.
        QTest::newRow("unknown folder") << ""
                                        << "Vardeon"
                                        << ""
                                        << "";
        // A sibling name that climbs out of the programs' parent folder yields an empty sibling.
        QTest::newRow("sibling outside the programs") << "/opt/Vardeon/bin"
                                                      << "../etc"
                                                      << "/opt/Vardeon/bin"
                                                      << "";
    }

    void programFolders()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, sibling);
        QFETCH(QString, folder);
        QFETCH(QString, siblingFolder);
        // An empty folder maps to three empty strings, so no case can produce "/conf/" at the
        // machine's root.
        const auto subFolders = [](const QString &dir) {
            return dir.isEmpty() ? QStringList { QString(), QString(), QString() }
                                 : QStringList { dir + QStringLiteral("/conf/"),
                                       dir + QStringLiteral("/data/"), dir + QStringLiteral("/logs/") };
        };
        const ProgramFolders folders(programDir);
        QCOMPARE(folders.programDir(), folder);
        const QStringList named { folders.confDir(), folders.dataDir(), folders.logsDir() };
        QCOMPARE(named, subFolders(folder));
        // The private folders are data and logs only, not conf. An empty folder has none.
        const QStringList privateDirs = folder.isEmpty() ? QStringList() : subFolders(folder).mid(1);
        QCOMPARE(folders.privateDirs(), privateDirs);

        const ProgramFolders other = folders.sibling(sibling);
        // The sibling is compared after cleanPath, so only the folder it names counts, not how it
        // is spelled.
        QCOMPARE(other.isEmpty() ? QString() : QDir::cleanPath(other.programDir()), siblingFolder);
        const QStringList siblingNamed { other.confDir(), other.dataDir(), other.logsDir() };
        if (siblingFolder.isEmpty())
            QCOMPARE(siblingNamed, subFolders(QString()));
    }

    void devicePaths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("relative");
        // Absolute paths are placed under the device root, with a trailing slash dropped. A
        // relative path comes back unchanged, which an empty relative column marks.
        QTest::newRow("frame buffer") << "/dev/fb0"
                                      << "/dev/fb0";
        QTest::newRow("scripts") << "/home/olvenra/scripts/wifi.sh"
                                 << "/home/olvenra/scripts/wifi.sh";
        QTest::newRow("folder with slash") << "/etc/dbus-1/system.d/"
                                           << "/etc/dbus-1/system.d";
        QTest::newRow("relative stays") << "conf/x"
                                        << "";
    }

    void devicePaths()
    {
        QFETCH(QString, input);
        QFETCH(QString, relative);
        TempAppDir app;
        const QString resolved = PlatformPaths::devicePath(input);
        if (relative.isEmpty())
            QCOMPARE(resolved, input);
        else
            QCOMPARE(resolved, app.deviceRoot() + relative);
    }

    void toolsOnlyFromDeviceBin_data()
    {
        QTest::addColumn<QString>("tool");
        // A plain name, an absolute path and a path that climbs with ".." all resolve to reboot in
        // the device root's bin folder. The given folders are therefore ignored.
        QTest::newRow("plain") << "reboot";
        QTest::newRow("absolute") << "/sbin/reboot";
        QTest::newRow("escape") << "../../sbin/reboot";
    }

    void toolsOnlyFromDeviceBin()
    {
        QFETCH(QString, tool);
        TempAppDir app;
        QCOMPARE(PlatformPaths::deviceTool(tool), app.deviceRoot() + QStringLiteral("/bin/reboot"));
    }

    void unsetRootFallsBackToApplicationFolder()
    {
        TempAppDir app;
        // With the variable unset after TempAppDir is made, the device root falls back to
        // device-root inside the application folder.
        qunsetenv("VARDEON_DEVICE_ROOT");
        QCOMPARE(PlatformPaths::deviceRoot(), app.appDir() + QStringLiteral("/device-root"));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
