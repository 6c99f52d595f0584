// Paper types: paper objects and the cached reply written, backgrounds downloaded, fields grouped,
// instruction lines stripped of their numbering.
#include "datafiles.h"
#include "enginefixture.h"
#include "filebytes.h"
#include "filemanager.h"
#include "filewrites.h"
#include "freezableappdir.h"
#include "heldpool.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Reads a cache file through FileManager::readFile with its flag set, giving the text that the
// tests compare with plain JSON.
QString decrypted(const QString &path)
{
    return FileManager::readFile(path, true);
}

// Builds the fake getDrpPaperType reply: two RX papers where only P1 is default, one paper each
// for the two admission templates, one RX paper whose version code climbs out of the folder with
// "../", and one whose background ends in .php. Instructions exist for P0 (an empty object) and
// P1, and fields are listed for P1 and A1. The tests expect the last two papers to be skipped and
// P1 to be the one whose reply is cached.
QJsonObject paperReply(const QString &base)
{
    // One paper entry with every value as a string; bg_file points under /bg/ on the fake server,
    // where the tests serve the backgrounds.
    auto paper = [&base](const QString &code, const QString &type, const QString &tpl, const QString &active,
                     const QString &def, const QString &file) {
        return QJsonObject { { QStringLiteral("paper_type_version_code"), code },
            { QStringLiteral("paper_type_code"), type }, { QStringLiteral("paper_template_code"), tpl },
            { QStringLiteral("is_active"), active }, { QStringLiteral("is_default"), def },
            { QStringLiteral("bg_file"), base + QStringLiteral("/bg/") + file } };
    };
    // Two lines carry a numbering prefix, one of them two digits long, and one has none; the test
    // expects "Take with food", "Shake well" and "No number". The rx entry uses snake_case keys
    // that the engine exposes as prohibitText and correctText.
    const QJsonObject inst {
        { QStringLiteral("instructionData"),
            QJsonArray { QJsonObject { { QStringLiteral("inst"), QStringLiteral("1) Take with food") } },
                QJsonObject { { QStringLiteral("inst"), QStringLiteral("12) Shake well") } },
                QJsonObject { { QStringLiteral("inst"), QStringLiteral("No number") } } } },
        { QStringLiteral("rxInstructionData"),
            QJsonArray { QJsonObject { { QStringLiteral("prohibit_text"), QStringLiteral("qd") },
                { QStringLiteral("correct_text"), QStringLiteral("daily") } } } }
    };
    // inst_text is a JSON document held inside a string field, written indented, so the engine has
    // to parse a string rather than read a nested object.
    const QString instText = QString::fromUtf8(QJsonDocument(inst).toJson(QJsonDocument::Indented));
    // The message is empty and success is "yes"; the test compares P1.jbin with this whole object
    // written compactly.
    return QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
        { QStringLiteral("message"), QStringLiteral("") },
        { QStringLiteral("responseData"),
            QJsonObject {
                { QStringLiteral("paperTypeData"),
                    QJsonArray {
                        paper(QStringLiteral("P0"), QStringLiteral("RX"), QStringLiteral("TPL_PRESCRIPTION"),
                            QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("p0.png")),
                        paper(QStringLiteral("P1"), QStringLiteral("RX"), QStringLiteral("TPL_PRESCRIPTION"),
                            QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("p1.png")),
                        paper(QStringLiteral("A1"), QStringLiteral("AD1"),
                            QStringLiteral("TPL_NEWADMISSION_PG1"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("a1.jpg")),
                        paper(QStringLiteral("A2"), QStringLiteral("AD2"),
                            QStringLiteral("TPL_NEWADMISSION_PG2"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("a2.jpg")),
                        paper(QStringLiteral("../E"), QStringLiteral("RX"),
                            QStringLiteral("TPL_PRESCRIPTION"), QStringLiteral("1"), QStringLiteral("1"),
                            QStringLiteral("e.png")),
                        paper(QStringLiteral("X1"), QStringLiteral("RX"), QStringLiteral("TPL_PRESCRIPTION"),
                            QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("x1.php")) } },
                { QStringLiteral("instructionData"),
                    QJsonArray {
                        QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("P0") },
                            { QStringLiteral("inst_text"), QStringLiteral("{}") } },
                        QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("P1") },
                            { QStringLiteral("inst_text"), instText } } } },
                { QStringLiteral("fieldsData"),
                    QJsonArray {
                        QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("P1") },
                            { QStringLiteral("paper_field_name"), QStringLiteral("name") } },
                        QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("A1") },
                            { QStringLiteral("paper_field_name"), QStringLiteral("room") } },
                        QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("P1") },
                            { QStringLiteral("paper_field_name"), QStringLiteral("date") } } } } } } };
}

} // namespace

// Each test builds its own EngineFixture, so no state carries over from one slot to the next.
class TstPaperTypes : public QObject
{
    Q_OBJECT

private slots:
    // Follows one PAPER_TYPES call from the reply through to the cached files, the engine
    // properties and the background downloads.
    void paperTypesReply()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // Background URLs inside the reply must reach the fixture's own HTTPS server on loopback,
        // so the base is built from its port.
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        // Only four backgrounds are served; e.png and x1.php have no file, which matches the two
        // papers the engine is expected to skip.
        for (const char *name : { "p0.png", "p1.png", "a1.jpg", "a2.jpg" })
            f.server.setFile(QStringLiteral("/bg/") + QLatin1String(name), QByteArray("image ") + name);
        const QJsonObject reply = paperReply(base);
        f.server.setResponse(QStringLiteral("getDrpPaperType"), FakeCareServer::Response::json(reply));
        // Both spies exist before the call so that an emission made during f.call is still
        // counted.
        QSignalSpy fields(f.engine.data(), &CloudApiEngine::paperFieldsDataChanged);
        QSignalSpy downloads(&f.engine->fileDownloader(), &AsyncDownloader::downloaded);
        QVERIFY(f.call(High, PAPER_TYPES));
        // The signal may already have fired inside f.call, so the test waits only when nothing has
        // been seen yet.
        QVERIFY(fields.count() > 0 || fields.wait());

        const QString folder = f.engine->dataPath(QStringLiteral("forms/Prescription/"));
        // The reply cache is named after the default RX paper's version code, P1, and holds the
        // entire reply, not only that paper.
        QCOMPARE(decrypted(folder + QStringLiteral("P1.jbin")).toUtf8(),
            QJsonDocument(reply).toJson(QJsonDocument::Compact));
        // P0 is RX and active but not default, so no reply cache is written under its code.
        QVERIFY(!QFile::exists(folder + QStringLiteral("P0.jbin")));
        // paper_path joins the version code with the background's extension: P1 plus ".png" from
        // p1.png gives P1.png. The keys come out sorted because QJsonObject keeps them in order.
        QCOMPARE(decrypted(folder + QStringLiteral("Prescription.dbin")),
            QStringLiteral(
                R"({"paper_path":"P1.png","paper_type_code":"RX","paper_type_version_code":"P1"})"));
        // The admission papers are filed by template: TPL_NEWADMISSION_PG1 writes
        // AdmissionPG1.dbin, and a1.jpg under code A1 becomes A1.jpg.
        QCOMPARE(decrypted(folder + QStringLiteral("AdmissionPG1.dbin")),
            QStringLiteral(
                R"({"paper_path":"A1.jpg","paper_type_code":"AD1","paper_type_version_code":"A1"})"));
        QCOMPARE(decrypted(folder + QStringLiteral("AdmissionPG2.dbin")),
            QStringLiteral(
                R"({"paper_path":"A2.jpg","paper_type_code":"AD2","paper_type_version_code":"A2"})"));

        // The properties mirror what the three .dbin files hold.
        QCOMPARE(f.engine->property("facilityBlankPaperVersionCode").toString(), QStringLiteral("P1"));
        QCOMPARE(f.engine->property("blankPaperPath").toString(), QStringLiteral("P1.png"));
        QCOMPARE(f.engine->property("admissionPaper1").toString(), QStringLiteral("A1.jpg"));
        QCOMPARE(f.engine->property("admissionPaper2").toString(), QStringLiteral("A2.jpg"));
        // Expected order: the RX type code first, then the version code and type code of each
        // admission page.
        QCOMPARE(f.engine->paperCodes(),
            (QStringList { QStringLiteral("RX"), QStringLiteral("A1"), QStringLiteral("AD1"),
                QStringLiteral("A2"), QStringLiteral("AD2") }));
        // Fields are grouped by version code in reply order. P1 gets name and then date, even
        // though A1's room comes between them in the reply.
        QCOMPARE(
            f.engine->property("paperFieldsData").toJsonObject().value(QStringLiteral("P1")).toArray().size(),
            2);
        QCOMPARE(f.engine->property("paperFieldsData")
                     .toJsonObject()
                     .value(QStringLiteral("P1"))
                     .toArray()
                     .at(1)
                     .toObject()
                     .value(QStringLiteral("paper_field_name"))
                     .toString(),
            QStringLiteral("date"));
        QCOMPARE(
            f.engine->property("paperFieldsData").toJsonObject().value(QStringLiteral("A1")).toArray().size(),
            1);
        // Both "1) " and "12) " are stripped, and a line without a prefix is kept as it is.
        QCOMPARE(f.engine->property("instructionData").toStringList(),
            (QStringList { QStringLiteral("Take with food"), QStringLiteral("Shake well"),
                QStringLiteral("No number") }));
        QCOMPARE(f.engine->property("rxInstructionData").toJsonArray(),
            (QJsonArray { QJsonObject { { QStringLiteral("prohibitText"), QStringLiteral("qd") },
                { QStringLiteral("correctText"), QStringLiteral("daily") } } }));

        // Every usable paper's background is fetched, active or not; unusable ones are skipped.
        QTRY_COMPARE(downloads.count(), 4);
        // P0 is not the default paper, yet its background is saved under its version code as
        // P0.png in the Prescription folder.
        QFile p0(folder + QStringLiteral("P0.png"));
        QVERIFY(p0.open(QIODevice::ReadOnly));
        QCOMPARE(p0.readAll(), QByteArray("image p0.png"));
        QVERIFY(QFile::exists(folder + QStringLiteral("A2.jpg")));
        // The "../E" code would resolve to forms/E.png, one level above the Prescription folder;
        // nothing must be written there.
        QVERIFY(!QFile::exists(f.engine->dataPath(QStringLiteral("forms/E.png"))));
        // The .php paper leaves no reply cache under its code.
        QVERIFY(!QFile::exists(folder + QStringLiteral("X1.jbin")));
        // Five requests: the paper types call plus the four background downloads.
        QCOMPARE(f.server.requestCount(), 5);
    }

    // The papers' files are written on the pool, never on the GUI thread; the load that follows
    // finds them there or in memory.
    void paperFilesWaitForThePool()
    {
        // Same reply as above, without backgrounds; only the writes of the four cache files are
        // observed.
        EngineFixture f;
        QVERIFY(f.started);
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        f.server.setResponse(
            QStringLiteral("getDrpPaperType"), FakeCareServer::Response::json(paperReply(base)));
        QSignalSpy fields(f.engine.data(), &CloudApiEngine::paperFieldsDataChanged);
        const QString folder = f.engine->dataPath(QStringLiteral("forms/Prescription/"));
        const QStringList files { QStringLiteral("P1.jbin"), QStringLiteral("Prescription.dbin"),
            QStringLiteral("AdmissionPG1.dbin"), QStringLiteral("AdmissionPG2.dbin") };

        // While the pool is held, work queued on the FileWrites threads cannot run until
        // release(), so any file found before then was written elsewhere.
        HeldPool pool(FileWrites::threads());
        QSignalSpy done(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        // addProcess is used instead of f.call so that only apiResponseReceived is awaited while
        // the pool is still held.
        QVERIFY(f.engine->addProcess(High, PAPER_TYPES, QString(), QString()));
        QVERIFY(done.wait(15000));
        for (const QString &file : files)
            QVERIFY2(!QFile::exists(folder + file),
                qPrintable(file + QStringLiteral(" written on the GUI thread")));

        // Releasing the pool lets the queued writes and the follow-up load proceed; the properties
        // are checked before the files.
        pool.release();
        QVERIFY(fields.count() > 0 || fields.wait());
        QCOMPARE(f.engine->property("facilityBlankPaperVersionCode").toString(), QStringLiteral("P1"));
        QCOMPARE(
            f.engine->property("paperFieldsData").toJsonObject().value(QStringLiteral("P1")).toArray().size(),
            2);
        // The writes finish asynchronously on the pool, so the test waits for them before checking
        // that the files exist.
        f.engine->waitForCacheWrites();
        for (const QString &file : files)
            QVERIFY2(QFile::exists(folder + file), qPrintable(file));
    }

    // The first paper types' call of a device (after a configuration or a logout) on a disk that
    // takes no writes: its forms' folder is made on the pool and the call goes out once it is
    // there; the GUI thread never waits. Once the disk answers, the forms are downloaded into it.
    void formsFolderOnAFrozenDisk()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // Makes the forms folder able to be frozen; skip() gives a reason when the platform cannot
        // do it, and error() reports a setup failure.
        const FreezableAppDir forms(16, f.engine->dataPath(DataFiles::formsFolder));
        if (!forms.skip().isEmpty())
            QSKIP(qPrintable(forms.skip()));
        QVERIFY2(forms.error().isEmpty(), qPrintable(forms.error()));
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        for (const char *name : { "p0.png", "p1.png", "a1.jpg", "a2.jpg" })
            f.server.setFile(QStringLiteral("/bg/") + QLatin1String(name), QByteArray("image ") + name);
        f.server.setResponse(
            QStringLiteral("getDrpPaperType"), FakeCareServer::Response::json(paperReply(base)));
        QSignalSpy replied(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QSignalSpy downloads(&f.engine->fileDownloader(), &AsyncDownloader::downloaded);
        {
            // The disk stays frozen for the rest of this block and thaws when the block ends.
            FrozenDisk frozen(forms.appDir());
            QVERIFY(frozen.isFrozen());
            // The guard's thawed() turning true during addProcess is taken to mean that the GUI
            // thread blocked on the frozen disk.
            const ThawGuard guard(frozen, 15000);
            QVERIFY(f.engine->addProcess(High, PAPER_TYPES, QString(), QString()));
            QVERIFY2(!guard.thawed(), "the GUI thread waited for the frozen disk");
            // The call waits for its folder, and counts as queued meanwhile.
            QVERIFY(f.engine->hasQueuedCalls());
            // Nothing is sent while the folder is still pending, even though the call already
            // counts as queued.
            QCOMPARE(f.engine->callsInFlight(), 0);
        }
        // The reply may already have arrived by the time the block ends, so the test waits only
        // when none was seen yet.
        QVERIFY2(replied.count() > 0 || replied.wait(15000), "no reply within 15 s of the thaw");
        // Argument 2 of apiResponseReceived names the call.
        QCOMPARE(replied.first().at(2).toString(), QStringLiteral("PAPER_TYPES"));
        // The four served backgrounds are downloaded once the folder exists.
        QTRY_COMPARE_WITH_TIMEOUT(downloads.count(), 4, 15000);
        QCOMPARE(readFileBytes(f.engine->dataPath(DataFiles::paperFolder + QStringLiteral("P0.png"))),
            QByteArray("image p0.png"));
    }

    // A forms' folder that cannot be made holds no call up: the paper types' call goes out all the
    // same, and the log says why their forms are missing.
    void formsFolderThatCannotBeMade()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // A plain file is written at the paper folder's path with its trailing slash removed, so a
        // folder of that name cannot be created.
        QVERIFY(writeFileBytes(f.engine->dataPath(DataFiles::paperFolder).chopped(1), "not a folder"));
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        f.server.setResponse(
            QStringLiteral("getDrpPaperType"), FakeCareServer::Response::json(paperReply(base)));
        LogCapture log;
        QSignalSpy replied(f.engine.data(), &CloudApiEngine::apiResponseReceived);
        QVERIFY(f.call(High, PAPER_TYPES));
        // No wait is needed here, because f.call has already seen the reply.
        QCOMPARE(replied.count(), 1);
        QCOMPARE(replied.first().at(2).toString(), QStringLiteral("PAPER_TYPES"));
        // The failure is logged exactly once, with this exact text.
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("The folder of the paper forms can not be made")), 1);
        // No call is left waiting for the folder.
        QVERIFY(!f.engine->hasQueuedCalls());
    }

    void cachedPaperWithoutItsReplyAsksNothing()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // Creates the folder so that saveCache has somewhere to write the .dbin file.
        QVERIFY(QDir().mkpath(f.engine->dataPath(QStringLiteral("forms/Prescription"))));
        // A Prescription.dbin that points at P5 is saved with no P5.jbin beside it.
        f.engine->saveCache(
            QJsonDocument(QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("P5") },
                { QStringLiteral("paper_path"), QStringLiteral("P5.png") } }),
            QStringLiteral("forms/Prescription/Prescription.dbin"));
        LogCapture log;
        QSignalSpy code(f.engine.data(), &CloudApiEngine::blankPaperPathChanged);
        // Called directly, without the queue, to load what is cached.
        f.engine->getPaperType_api();
        QVERIFY(code.wait());
        QCOMPARE(f.engine->property("facilityBlankPaperVersionCode").toString(), QStringLiteral("P5"));
        QCOMPARE(f.engine->property("blankPaperPath").toString(), QStringLiteral("P5.png"));
        // The expected text contains two spaces before P5; the count must match it exactly.
        QCOMPARE(
            log.count(QtDebugMsg, QStringLiteral("Did not find paper with paperVersionTypeCode  P5")), 1);
        // The paper is taken from the .dbin alone: no request is made and nothing is queued to
        // fetch P5.
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(f.engine->queuedItems().isEmpty());
    }

    void missingInstructionsChangeNothing()
    {
        // f.started is not checked, because only parseInstructionData is exercised.
        EngineFixture f;
        LogCapture log;
        // A preset value shows whether parsing overwrote the list.
        f.engine->setProperty("instructionData", QStringList { QStringLiteral("kept") });
        // The array has an entry only for Q, so nothing is found for P1 and the warning ends with
        // "Error:empty".
        f.engine->parseInstructionData(
            QJsonArray { QJsonObject { { QStringLiteral("paper_type_version_code"), QStringLiteral("Q") } } },
            QStringLiteral("P1"));
        QCOMPARE(
            f.engine->property("instructionData").toStringList(), QStringList { QStringLiteral("kept") });
        QCOMPARE(log.count(QtWarningMsg,
                     QStringLiteral("can not get instructions for paper_type_version_code:P1, Error:empty")),
            1);
    }
};

QTEST_MAIN(TstPaperTypes)
#include "tst_papertypes.moc"
