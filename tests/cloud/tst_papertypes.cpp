// Paper types: paper objects and the cached reply written, backgrounds downloaded, fields grouped,
// instruction lines stripped of their numbering.
#include "enginefixture.h"
#include "filemanager.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QString decrypted(const QString &path)
{
    return FileManager::readFile(path, true);
}

QJsonObject paperReply(const QString &base)
{
    auto paper = [&base](const char *code, const char *type, const char *tpl, const char *active,
                     const char *def, const char *file) {
        return QJsonObject { { "paper_type_version_code", code }, { "paper_type_code", type },
            { "paper_template_code", tpl }, { "is_active", active }, { "is_default", def },
            { "bg_file", base + "/bg/" + file } };
    };
    const QJsonObject inst { { "instructionData",
                                 QJsonArray { QJsonObject { { "inst", "1) Take with food" } },
                                     QJsonObject { { "inst", "12) Shake well" } },
                                     QJsonObject { { "inst", "No number" } } } },
        { "rxInstructionData",
            QJsonArray { QJsonObject { { "prohibit_text", "qd" }, { "correct_text", "daily" } } } } };
    const QString instText = QString::fromUtf8(QJsonDocument(inst).toJson(QJsonDocument::Indented));
    return QJsonObject { { "success", "yes" }, { "message", "" },
        { "responseData",
            QJsonObject { { "paperTypeData",
                              QJsonArray { paper("P0", "RX", "TPL_PRESCRIPTION", "1", "0", "p0.png"),
                                  paper("P1", "RX", "TPL_PRESCRIPTION", "1", "1", "p1.png"),
                                  paper("A1", "AD1", "TPL_NEWADMISSION_PG1", "1", "0", "a1.jpg"),
                                  paper("A2", "AD2", "TPL_NEWADMISSION_PG2", "1", "0", "a2.jpg"),
                                  paper("../E", "RX", "TPL_PRESCRIPTION", "1", "1", "e.png"),
                                  paper("X1", "RX", "TPL_PRESCRIPTION", "1", "1", "x1.php") } },
                { "instructionData",
                    QJsonArray { QJsonObject { { "paper_type_version_code", "P0" }, { "inst_text", "{}" } },
                        QJsonObject { { "paper_type_version_code", "P1" }, { "inst_text", instText } } } },
                { "fieldsData",
                    QJsonArray {
                        QJsonObject { { "paper_type_version_code", "P1" }, { "paper_field_name", "name" } },
                        QJsonObject { { "paper_type_version_code", "A1" }, { "paper_field_name", "room" } },
                        QJsonObject {
                            { "paper_type_version_code", "P1" }, { "paper_field_name", "date" } } } } } } };
}

} // namespace

class TstPaperTypes : public QObject
{
    Q_OBJECT

private slots:
    void paperTypesReply()
    {
        EngineFixture f;
        QVERIFY(f.started);
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        for (const char *name : { "p0.png", "p1.png", "a1.jpg", "a2.jpg" })
            f.server.setFile(QStringLiteral("/bg/") + name, QByteArray("image ") + name);
        const QJsonObject reply = paperReply(base);
        f.server.setResponse("getDrpPaperType", FakeCareServer::Response::json(reply));
        QSignalSpy fields(f.engine.data(), &CloudApiEngine::paperFieldsDataChanged);
        QSignalSpy downloads(&f.engine->fileDownloader(), &AsyncDownloader::downloaded);
        QVERIFY(f.call(High, PAPER_TYPES));
        QVERIFY(fields.count() > 0 || fields.wait());

        const QString folder = f.engine->dataPath("forms/Prescription/");
        QCOMPARE(decrypted(folder + "P1.jbin").toUtf8(), QJsonDocument(reply).toJson(QJsonDocument::Compact));
        QVERIFY(!QFile::exists(folder + "P0.jbin"));
        QCOMPARE(decrypted(folder + "Prescription.dbin"),
            QStringLiteral(
                R"({"paper_path":"P1.png","paper_type_code":"RX","paper_type_version_code":"P1"})"));
        QCOMPARE(decrypted(folder + "AdmissionPG1.dbin"),
            QStringLiteral(
                R"({"paper_path":"A1.jpg","paper_type_code":"AD1","paper_type_version_code":"A1"})"));
        QCOMPARE(decrypted(folder + "AdmissionPG2.dbin"),
            QStringLiteral(
                R"({"paper_path":"A2.jpg","paper_type_code":"AD2","paper_type_version_code":"A2"})"));

        QCOMPARE(f.engine->facilityBlankPaperVersionCode(), QStringLiteral("P1"));
        QCOMPARE(f.engine->blankPaperPath(), QStringLiteral("P1.png"));
        QCOMPARE(f.engine->admissionPaper1(), QStringLiteral("A1.jpg"));
        QCOMPARE(f.engine->admissionPaper2(), QStringLiteral("A2.jpg"));
        QCOMPARE(f.engine->paperCodes(), (QStringList { "RX", "A1", "AD1", "A2", "AD2" }));
        QCOMPARE(f.engine->paperFieldsData().value("P1").toArray().size(), 2);
        QCOMPARE(f.engine->paperFieldsData()
                     .value("P1")
                     .toArray()
                     .at(1)
                     .toObject()
                     .value("paper_field_name")
                     .toString(),
            QStringLiteral("date"));
        QCOMPARE(f.engine->paperFieldsData().value("A1").toArray().size(), 1);
        QCOMPARE(f.engine->instructionData(), (QStringList { "Take with food", "Shake well", "No number" }));
        QCOMPARE(f.engine->rxInstructionData(),
            (QJsonArray { QJsonObject { { "prohibitText", "qd" }, { "correctText", "daily" } } }));

        // Every usable paper's background is fetched, active or not; unusable ones are skipped.
        QTRY_COMPARE(downloads.count(), 4);
        QFile p0(folder + "P0.png");
        QVERIFY(p0.open(QIODevice::ReadOnly));
        QCOMPARE(p0.readAll(), QByteArray("image p0.png"));
        QVERIFY(QFile::exists(folder + "A2.jpg"));
        QVERIFY(!QFile::exists(f.engine->dataPath("forms/E.png")));
        QVERIFY(!QFile::exists(folder + "X1.jbin"));
        QCOMPARE(f.server.requestCount(), 5);
    }

    void cachedPaperWithoutItsReplyAsksNothing()
    {
        EngineFixture f;
        QVERIFY(f.started);
        QVERIFY(QDir().mkpath(f.engine->dataPath("forms/Prescription")));
        f.engine->saveCache(
            QJsonDocument(QJsonObject { { "paper_type_version_code", "P5" }, { "paper_path", "P5.png" } }),
            "forms/Prescription/Prescription.dbin");
        LogCapture log;
        QSignalSpy code(f.engine.data(), &CloudApiEngine::blankPaperPathChanged);
        f.engine->getPaperType_api();
        QVERIFY(code.wait());
        QCOMPARE(f.engine->facilityBlankPaperVersionCode(), QStringLiteral("P5"));
        QCOMPARE(f.engine->blankPaperPath(), QStringLiteral("P5.png"));
        QCOMPARE(log.count(QtDebugMsg, "Did not find paper with paperVersionTypeCode  P5"), 1);
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(f.engine->queuedItems().isEmpty());
    }

    void missingInstructionsChangeNothing()
    {
        EngineFixture f;
        LogCapture log;
        f.engine->setInstructionData({ "kept" });
        f.engine->parseInstructionData(
            QJsonArray { QJsonObject { { "paper_type_version_code", "Q" } } }, "P1");
        QCOMPARE(f.engine->instructionData(), QStringList { "kept" });
        QCOMPARE(
            log.count(QtWarningMsg, "can not get instructions for paper_type_version_code:P1, Error:empty"),
            1);
    }
};

QTEST_MAIN(TstPaperTypes)
#include "tst_papertypes.moc"
