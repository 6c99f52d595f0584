// The cache folder's later writes: the reference lists a reply brings are written off the GUI
// thread, in the order asked, and read back from memory until they are on the disk.
#include "datafiles.h"
#include "enginefixture.h"
#include "filemanager.h"
#include "heldtasks.h"
#include "referencedata.h"

#include <QFile>
#include <QTest>

namespace {

QJsonDocument envelope(const QString &key, const QJsonArray &rows)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
        { QStringLiteral("responseData"), QJsonObject { { key, rows } } } });
}

ArrivedReply accepted(const QJsonDocument &document)
{
    ArrivedReply reply;
    reply.document = document;
    reply.data = document.object().value(QStringLiteral("responseData")).toObject();
    reply.accepted = true;
    return reply;
}

} // namespace

class TstCacheFolder : public QObject
{
    Q_OBJECT

private slots:
    // A reply of the configuration page's lists (and the print services and user guide) is handled
    // on the GUI thread without writing its file there: the file reaches the disk when the
    // other thread's task runs, and reads meanwhile see the reply.
    void referenceListsAreWrittenOffTheGuiThread_data()
    {
        QTest::addColumn<int>("process");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::newRow("stores") << int(STORES) << "houseStores.jbin"
                                << "storesData";
        QTest::newRow("care homes") << int(FACILITIES) << "houseFacilities.jbin"
                                    << "facilityData";
        QTest::newRow("units") << int(UNITS) << "houseUnits.jbin"
                               << "unitData";
        QTest::newRow("print services") << int(LOCAL_PRINT_SERVICE) << "localPrint.jbin"
                                        << "printServiceData";
        QTest::newRow("user guide") << int(USER_GUIDE) << "UserGuide.jbin"
                                    << "userGuideData";
    }

    void referenceListsAreWrittenOffTheGuiThread()
    {
        QFETCH(int, process);
        QFETCH(QString, file);
        QFETCH(QString, key);
        EngineFixture f;
        HeldTasks held;
        const CacheFolder folder(f.engine->dataPath(QString()), held.runner());
        ReferenceData lists(folder);
        const QJsonDocument document
            = envelope(key, QJsonArray { QJsonObject { { QStringLiteral("name"), key } } });
        const ArrivedReply reply = accepted(document);
        switch (APIPROCESS(process)) {
        case STORES:
            lists.storesReplied(reply);
            break;
        case FACILITIES:
            lists.facilitiesReplied(reply);
            break;
        case UNITS:
            lists.unitsReplied(reply);
            break;
        case LOCAL_PRINT_SERVICE:
            lists.printServicesReplied(reply);
            break;
        default:
            lists.userGuideReplied(reply);
            break;
        }
        const QString path = folder.path(file);
        QVERIFY2(!QFile::exists(path), "written on the GUI thread");
        QCOMPARE(held.tasks.size(), 1);
        QVERIFY(folder.exists(file));
        QCOMPARE(folder.load(file), document);

        held.runAll();
        QCOMPARE(FileManager::loadJson(path, true), document);
        QVERIFY(!QFile(path).readAll().contains(key.toUtf8())); // encrypted as before
        QCOMPARE(folder.load(file), document);
    }

    // Writes and removals asked one after another end as the last one asked, before and after the
    // writer ran; a later write of a file is not undone by an earlier one that lands after it.
    void laterWritesKeepTheirOrder_data()
    {
        // "save:<text>", "now:<text>" (written at once), "remove", "run" (the writer's turn)
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("last"); // what the file holds at the end; empty: no file
        const auto row = [](const char *name, const QStringList &steps, const char *last) {
            QTest::newRow(name) << steps << QString::fromLatin1(last);
        };
        row("two writes", { QStringLiteral("save:A"), QStringLiteral("save:B") }, "B");
        row("written, then removed", { QStringLiteral("save:A"), QStringLiteral("remove") }, "");
        row("removed, then written",
            { QStringLiteral("save:A"), QStringLiteral("remove"), QStringLiteral("save:B") }, "B");
        row("written before, removed later",
            { QStringLiteral("save:A"), QStringLiteral("run"), QStringLiteral("remove") }, "");
        row("a second writer's turn",
            { QStringLiteral("save:A"), QStringLiteral("run"), QStringLiteral("save:B") }, "B");
        row("written later, then at once", { QStringLiteral("save:A"), QStringLiteral("now:B") }, "B");
        row("written at once, then later", { QStringLiteral("now:A"), QStringLiteral("save:B") }, "B");
        row("removed, then written at once",
            { QStringLiteral("save:A"), QStringLiteral("remove"), QStringLiteral("now:B") }, "B");
    }

    void laterWritesKeepTheirOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, last);
        EngineFixture f;
        HeldTasks held;
        const CacheFolder folder(f.engine->dataPath(QString()), held.runner());
        const QString file = QStringLiteral("houseUnits.jbin");
        const auto text = [](const QJsonDocument &document) {
            return document.object().value(QStringLiteral("text")).toString();
        };
        for (const QString &step : steps) {
            if (step == QLatin1String("remove"))
                folder.remove(file);
            else if (step == QLatin1String("run"))
                held.runAll();
            else if (step.startsWith(QLatin1String("now:"))) {
                folder.save(QJsonDocument(QJsonObject { { QStringLiteral("text"), step.mid(4) } }), file);
                QCOMPARE(text(FileManager::loadJson(folder.path(file), true)), step.mid(4));
            } else {
                folder.saveLater(
                    QJsonDocument(QJsonObject { { QStringLiteral("text"), step.mid(5) } }), file);
            }
        }
        QCOMPARE(folder.exists(file), !last.isEmpty());
        QCOMPARE(text(folder.load(file)), last);
        held.runAll();
        QCOMPARE(QFile::exists(folder.path(file)), !last.isEmpty());
        QCOMPARE(text(FileManager::loadJson(folder.path(file), true)), last);
        QCOMPARE(text(folder.load(file)), last);
    }

    // A newer write of a file asked for while an older one is under way (held at the runner): it
    // does not go beside the older one, the folder answers with it meanwhile, and once the older
    // write has landed the newer one follows and stays.
    void newerWriteAskedWhileAnOlderIsUnderWay()
    {
        EngineFixture f;
        HeldTasks held;
        const CacheFolder folder(f.engine->dataPath(QString()), held.runner());
        const QString file = QStringLiteral("houseUnits.jbin");
        const auto document = [](const char *text) {
            return QJsonDocument(QJsonObject { { QStringLiteral("text"), QLatin1String(text) } });
        };
        const auto text = [](const QJsonDocument &document) {
            return document.object().value(QStringLiteral("text")).toString();
        };
        const auto onDisk = [&] { return text(FileManager::loadJson(folder.path(file), true)); };
        folder.saveLater(document("older"), file);
        QCOMPARE(held.tasks.size(), 1);
        folder.saveLater(document("newer"), file);
        QCOMPARE(held.tasks.size(), 1);
        QCOMPARE(text(folder.load(file)), QStringLiteral("newer"));

        held.tasks.takeFirst()(); // the older write lands
        QCOMPARE(onDisk(), QStringLiteral("older"));
        QVERIFY(folder.exists(file));
        QCOMPARE(text(folder.load(file)), QStringLiteral("newer"));
        QCOMPARE(held.tasks.size(), 1);
        held.runAll();
        QCOMPARE(onDisk(), QStringLiteral("newer"));
        QCOMPARE(text(folder.load(file)), QStringLiteral("newer"));
    }

    // On the thread pool: flush() returns once the file is on the disk.
    void flushWaitsForThePool()
    {
        EngineFixture f;
        const CacheFolder folder(f.engine->dataPath(QString()));
        const QJsonDocument document(QJsonObject { { QStringLiteral("text"), QStringLiteral("pool") } });
        for (int i = 0; i < 20; ++i)
            folder.saveLater(document, QStringLiteral("list%1.jbin").arg(i));
        folder.flush();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(
                FileManager::loadJson(folder.path(QStringLiteral("list%1.jbin").arg(i)), true), document);
    }

    // A file written at once while the pool still writes an older version of it: the newer one
    // stays, whether the older write had begun or not.
    void writtenAtOnceAfterAWriteOnThePool()
    {
        EngineFixture f;
        const CacheFolder folder(f.engine->dataPath(QString()));
        const QString file = DataFiles::masterData;
        for (int i = 0; i < 100; ++i) {
            const QByteArray older = "older " + QByteArray::number(i);
            const QByteArray newer = "newer " + QByteArray::number(i);
            folder.saveBytesLater(older, file);
            folder.saveBytes(newer, file);
            folder.flush();
            QCOMPARE(FileManager::readFile(folder.path(file), false).toUtf8(), newer);
        }
    }
};

QTEST_MAIN(TstCacheFolder)
#include "tst_cachefolder.moc"
