// Reference data: cache-or-request getters, the parsers' lists and counters, the user guide.
#include "enginefixture.h"
#include "filemanager.h"

#include <QFile>
#include <QTest>

namespace {

QStringList describe(const QList<RMQueue<processItem>::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        if (!i.value.arg1.startsWith("busy"))
            out << PRIORITY_TO_STR.value(i.value.priority) + ' ' + APIPROCESS_TO_STR.value(i.value.process)
                    + ' ' + i.value.arg1;
    return out;
}

QJsonDocument reply(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject { { "success", "yes" }, { "message", "" }, { "responseData", data } });
}

} // namespace

class TstReferenceData : public QObject
{
    Q_OBJECT

private slots:
    void dashboardFromCacheOrServer_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("queued");
        QTest::newRow("cached") << true << false << QStringList {};
        QTest::newRow("cached and forced") << true << true << QStringList { "High DASHBOARD " };
        QTest::newRow("not cached") << false << false << QStringList { "High DASHBOARD " };
    }

    void dashboardFromCacheOrServer()
    {
        QFETCH(bool, cached);
        QFETCH(bool, force);
        QFETCH(QStringList, queued);
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        if (cached)
            f.engine->saveCache(
                QJsonDocument(QJsonObject { { "draft_count", "3" }, { "patient_count", "120" } }),
                "Dashboard.jbin");
        f.engine->getDashboard(force);
        QCOMPARE(describe(f.engine->queuedItems()), queued);
        QCOMPARE(f.engine->newAdmissionDraft(), cached ? QStringLiteral("03") : QString());
        QCOMPARE(f.engine->residentsCount(), cached ? QStringLiteral("120") : QString());
    }

    void usersFromCacheThenAlwaysAsked_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("ready");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("login page") << int(High) << false << 1 << QStringList {};
        QTest::newRow("background") << int(MidHigh) << false << 0 << QStringList { "updateUserProfilePage" };
        QTest::newRow("forced") << int(High) << true << 0 << QStringList {};
    }

    void usersFromCacheThenAlwaysAsked()
    {
        QFETCH(int, priority);
        QFETCH(bool, force);
        QFETCH(int, ready);
        QFETCH(QStringList, calls);
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->saveCache(reply({ { "userData",
                                QJsonArray { QJsonObject { { "username", "zoe" } },
                                    QJsonObject { { "username", "al" } } } } }),
            "users.jbin");
        QSignalSpy dataReady(f.engine.data(), &CloudApiEngine::usersDataReady);
        f.engine->getUsers_api(Priority(priority), force);
        QCOMPARE(dataReady.count(), ready);
        QCOMPARE(f.engine->calls, calls);
        QCOMPARE(f.engine->users(), force ? QStringList {} : (QStringList { "zoe", "al" }));
        QCOMPARE(describe(f.engine->queuedItems()),
            QStringList { PRIORITY_TO_STR.value(Priority(priority)) + " USERS " });
    }

    void localPrintServices_data()
    {
        QTest::addColumn<int>("file"); // 0 none, 1 unreadable, 2 good
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("printers");
        QTest::newRow("no file") << 0 << false << QStringList {} << QStringList {};
        QTest::newRow("no file, forced")
            << 0 << true
            << QStringList { "High LOCAL_PRINT_SERVICE ", "High DASHBOARD ", "High PAPER_TYPES " }
            << QStringList {};
        QTest::newRow("unreadable file")
            << 1 << false << QStringList { "HighDynamicSync LOCAL_PRINT_SERVICE " } << QStringList {};
        QTest::newRow("good file") << 2 << false << QStringList {} << QStringList { "Hall", "Desk" };
    }

    void localPrintServices()
    {
        QFETCH(int, file);
        QFETCH(bool, force);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, printers);
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        const QString path = f.engine->dataPath("localPrint.jbin");
        if (file == 1)
            FileManager::saveFile("not encrypted", path, false);
        if (file == 2)
            f.engine->saveCache(reply({ { "printServiceData",
                                    QJsonArray { QJsonObject { { "tag_name", "Hall" },
                                                     { "ip_address", "10.0.0.9" }, { "port", 9100 } },
                                        QJsonObject { { "tag_name", "Desk" } } } } }),
                "localPrint.jbin");
        f.engine->getLocalPrintUpdate(force);
        QStringList got = describe(f.engine->queuedItems());
        got.sort();
        queued.sort();
        QCOMPARE(got, queued);
        QCOMPARE(f.engine->availablePrintersNames(), printers);
        if (file == 2) {
            // Every value is a text: a number where text is expected reads as empty.
            const QJsonObject hall = f.engine->availablePrinters().at(0).toObject();
            QCOMPARE(hall,
                (QJsonObject { { "machine_no", "" }, { "ip_address", "10.0.0.9" }, { "port", "" },
                    { "tag_name", "Hall" } }));
        }
    }

    void facilitiesAndUnits()
    {
        EngineFixture f;
        QSignalSpy facilities(f.engine.data(), &CloudApiEngine::facilitiesChanged);
        QSignalSpy units(f.engine.data(), &CloudApiEngine::unitsChanged);
        const QJsonDocument doc = reply(
            { { "facilityData",
                  QJsonArray { QJsonObject { { "facility_code", "F1" }, { "facility_name", "North" } },
                      QJsonObject { { "facility_code", "F2" }, { "facility_name", "East" } },
                      QJsonObject { { "facility_code", "F3" }, { "facility_name", "North" } } } },
                { "unitData", QJsonArray { QJsonObject { { "unit_code", "U1" }, { "unit_name", "A" } } } } });
        f.engine->parseFacilitiesJsonDocument(doc);
        QCOMPARE(f.engine->facilities(), (QStringList { "East", "North", "North" }));
        QCOMPARE(f.engine->facilityMap().size(), 2);
        QCOMPARE(f.engine->facilityMap().value("North"), QStringLiteral("F3"));
        QCOMPARE(facilities.count(), 2);
        f.engine->parseFacilitiesJsonDocument(doc);
        QCOMPARE(facilities.count(), 3); // announced even when nothing changed

        f.engine->parseUnitsJsonDocument(doc);
        f.engine->parseUnitsJsonDocument(doc);
        QCOMPARE(units.count(), 1);
        QCOMPARE(f.engine->units(), QStringList { "A" });
    }

    void choosingAStoreAsksForItsFacilities()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->storeCodeMap() = { { "Main", "S9" } };
        f.engine->setUnits({ "old unit" });
        f.engine->saveCache(reply({}), "houseFacilities.jbin");
        f.engine->saveCache(reply({}), "houseUnits.jbin");
        f.engine->getFacilities_api("Unknown");
        QVERIFY(!QFile::exists(f.engine->dataPath("houseFacilities.jbin")));
        QVERIFY(!QFile::exists(f.engine->dataPath("houseUnits.jbin")));
        QVERIFY(f.engine->units().isEmpty());
        QVERIFY(describe(f.engine->queuedItems()).isEmpty());

        f.engine->getFacilities_api("Main");
        QCOMPARE(EngineFixture::get(STORE_CODE), QStringLiteral("S9"));
        QCOMPARE(describe(f.engine->queuedItems()), QStringList { "High FACILITIES S9" });
    }

    void auxiliaryDataIsAskedWhenNotCached()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->prepareAuxilaryData();
        QCOMPARE(
            describe(f.engine->queuedItems()), (QStringList { "MidHigh LU_CODE ", "MidHigh USER_GUIDE " }));
    }

    void userGuideIsListedAndDownloaded()
    {
        EngineFixture f;
        QVERIFY(f.started);
        const QByteArray image("\x89PNG-guide", 10);
        f.server.setFile("/guide/page1.png", image);
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        const QJsonDocument doc = reply({ { "userGuideData",
            QJsonArray { QJsonObject { { "user_guide_doc", base + "/guide/page1.png" } },
                QJsonObject { { "user_guide_doc", base + "/guide/run.sh" } },
                QJsonObject { { "user_guide_doc", base + "/guide/..png" } } } } });
        QSignalSpy done(&f.engine->fileDownloader(), &AsyncDownloader::downloaded);
        QSignalSpy guide(f.engine.data(), &CloudApiEngine::userGuideChanged);
        f.engine->parseUserGuideJsonDocument(doc);
        QCOMPARE(f.engine->userGuide(),
            (QJsonArray { QJsonObject { { "id", "page1" }, { "user_guide_doc", "UserGuide/page1.png" } } }));
        QCOMPARE(guide.count(), 2);
        QVERIFY(done.wait());
        QCOMPARE(done.first().at(1).toString(), QStringLiteral("../UserGuide/page1"));
        QFile file(f.engine->dataPath("UserGuide/page1.png"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), image);
        QCOMPARE(f.server.requestCount(), 1);
    }
};

QTEST_MAIN(TstReferenceData)
#include "tst_referencedata.moc"
