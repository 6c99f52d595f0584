// Reference data: cache-or-request getters, the parsers' lists and counters, the user guide.
#include "enginefixture.h"
#include "filemanager.h"

#include <QFile>
#include <QTest>

namespace {

// Turns each queued item into "Priority PROCESS arg1" using the two name tables, and skips items
// whose arg1 starts with "busy". A DASHBOARD item at High with an empty arg1 becomes "High
// DASHBOARD " with a trailing space, which is why the expected rows end in a space. Items keep the
// order queuedItems returns them in.
QStringList describe(const QList<RMQueue<processItem>::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        if (!i.value.arg1.startsWith(QStringLiteral("busy")))
            out << PRIORITY_TO_STR.value(i.value.priority) + QLatin1Char(' ')
                    + APIPROCESS_TO_STR.value(i.value.process) + QLatin1Char(' ') + i.value.arg1;
    return out;
}

// Wraps data in the envelope a server reply carries: success "yes", an empty message and the
// payload under responseData. Saving this with saveCache gives a cache file shaped like a stored
// reply.
QJsonDocument reply(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject { { QStringLiteral("success"), QStringLiteral("yes") },
        { QStringLiteral("message"), QStringLiteral("") }, { QStringLiteral("responseData"), data } });
}

} // namespace

class TstReferenceData : public QObject
{
    Q_OBJECT

private slots:
    // Only a cached dashboard fetched without force asks nothing. Forcing, or having no
    // Dashboard.jbin, queues one High DASHBOARD item.
    void dashboardFromCacheOrServer_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("queued");
        QTest::newRow("cached") << true << false << QStringList {};
        QTest::newRow("cached and forced")
            << true << true << QStringList { QStringLiteral("High DASHBOARD ") };
        QTest::newRow("not cached") << false << false << QStringList { QStringLiteral("High DASHBOARD ") };
    }

    // The test reads what getDashboard queued back from queuedItems after holdBothSlots, and the
    // cached counters from the engine's properties.
    void dashboardFromCacheOrServer()
    {
        QFETCH(bool, cached);
        QFETCH(bool, force);
        QFETCH(QStringList, queued);
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        // The dashboard is cached as the bare data object without the reply envelope, matching the
        // "data" form the DASHBOARD reply writes.
        if (cached)
            f.engine->saveCache(
                QJsonDocument(QJsonObject { { QStringLiteral("draft_count"), QStringLiteral("3") },
                    { QStringLiteral("patient_count"), QStringLiteral("120") } }),
                QStringLiteral("Dashboard.jbin"));
        f.engine->getDashboard(force);
        QCOMPARE(describe(f.engine->queuedItems()), queued);
        // The cache is read even when force also queues a request, as the "cached and forced" row
        // shows. The draft count "3" is shown as "03", while the resident count "120" is passed
        // through unchanged.
        QCOMPARE(
            f.engine->property("newAdmissionDraft").toString(), cached ? QStringLiteral("03") : QString());
        QCOMPARE(f.engine->property("residentsCount").toString(), cached ? QStringLiteral("120") : QString());
    }

    // In every row a USERS item is queued at the given priority, so the users are always asked
    // for. At High without force the cached list is announced with usersDataReady. At MidHigh the
    // cache feeds updateUserProfilePage instead of the signal. Forcing ignores the cache, so the
    // signal is not emitted and users stays empty.
    void usersFromCacheThenAlwaysAsked_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("ready");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("login page") << int(High) << false << 1 << QStringList {};
        QTest::newRow("background") << int(MidHigh) << false << 0
                                    << QStringList { QStringLiteral("updateUserProfilePage") };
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
        // The cache holds zoe before al. The expected users property keeps that order, so the list
        // is not sorted.
        f.engine->saveCache(
            reply({ { QStringLiteral("userData"),
                QJsonArray { QJsonObject { { QStringLiteral("username"), QStringLiteral("zoe") } },
                    QJsonObject { { QStringLiteral("username"), QStringLiteral("al") } } } } }),
            QStringLiteral("users.jbin"));
        QSignalSpy dataReady(f.engine.data(), &CloudApiEngine::usersDataReady);
        f.engine->getUsers_api(Priority(priority), force);
        QCOMPARE(dataReady.count(), ready);
        QCOMPARE(f.engine->calls, calls);
        QCOMPARE(f.engine->property("users").toStringList(),
            force ? QStringList {} : (QStringList { QStringLiteral("zoe"), QStringLiteral("al") }));
        QCOMPARE(describe(f.engine->queuedItems()),
            QStringList { PRIORITY_TO_STR.value(Priority(priority)) + QStringLiteral(" USERS ") });
    }

    // file selects the cache state: 0 none, 1 a file that does not parse, 2 a good reply. Without
    // a file nothing is asked unless forced. A forced call queues three High items:
    // LOCAL_PRINT_SERVICE, DASHBOARD and PAPER_TYPES. An unreadable file queues
    // LOCAL_PRINT_SERVICE at HighDynamicSync instead. A good file queues nothing and yields the
    // names Hall and Desk.
    void localPrintServices_data()
    {
        QTest::addColumn<int>("file"); // 0 none, 1 unreadable, 2 good
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("printers");
        QTest::newRow("no file") << 0 << false << QStringList {} << QStringList {};
        QTest::newRow("no file, forced")
            << 0 << true
            << QStringList { QStringLiteral("High LOCAL_PRINT_SERVICE "), QStringLiteral("High DASHBOARD "),
                   QStringLiteral("High PAPER_TYPES ") }
            << QStringList {};
        QTest::newRow("unreadable file")
            << 1 << false << QStringList { QStringLiteral("HighDynamicSync LOCAL_PRINT_SERVICE ") }
            << QStringList {};
        QTest::newRow("good file") << 2 << false << QStringList {}
                                   << QStringList { QStringLiteral("Hall"), QStringLiteral("Desk") };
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
        const QString path = f.engine->dataPath(QStringLiteral("localPrint.jbin"));
        // The plain text is written with the flag false, while cache reads elsewhere pass true to
        // decrypt. The engine therefore cannot parse this file.
        if (file == 1)
            FileManager::saveFile("not encrypted", path, false);
        if (file == 2)
            f.engine->saveCache(
                reply({ { QStringLiteral("printServiceData"),
                    QJsonArray { QJsonObject { { QStringLiteral("tag_name"), QStringLiteral("Hall") },
                                     { QStringLiteral("ip_address"), QStringLiteral("10.0.0.9") },
                                     { QStringLiteral("port"), 9100 } },
                        QJsonObject { { QStringLiteral("tag_name"), QStringLiteral("Desk") } } } } }),
                QStringLiteral("localPrint.jbin"));
        f.engine->getLocalPrintUpdate(force);
        // Both lists are sorted because the forced row only fixes which items are queued, not
        // their order.
        QStringList got = describe(f.engine->queuedItems());
        got.sort();
        queued.sort();
        QCOMPARE(got, queued);
        QCOMPARE(f.engine->property("availablePrintersNames").toStringList(), printers);
        if (file == 2) {
            // Every value is a text: a number where text is expected reads as empty.
            const QJsonObject hall = f.engine->property("availablePrinters").toJsonArray().at(0).toObject();
            // Every printer object gets the same four text keys. machine_no, which is missing,
            // reads as an empty string. The numeric port 9100 also becomes an empty string, while
            // the text fields tag_name and ip_address are kept.
            QCOMPARE(hall,
                (QJsonObject { { QStringLiteral("machine_no"), QStringLiteral("") },
                    { QStringLiteral("ip_address"), QStringLiteral("10.0.0.9") },
                    { QStringLiteral("port"), QStringLiteral("") },
                    { QStringLiteral("tag_name"), QStringLiteral("Hall") } }));
        }
    }

    // The parsers run without checking f.started, since no request is made. The facility names
    // come back sorted and keep duplicates: East, North, North. facilityMap is keyed by name, so
    // its two entries keep the later code, and North maps to F3 rather than F1. The first parse
    // emits facilitiesChanged twice.
    void facilitiesAndUnits()
    {
        EngineFixture f;
        QSignalSpy facilities(f.engine.data(), &CloudApiEngine::facilitiesChanged);
        QSignalSpy units(f.engine.data(), &CloudApiEngine::unitsChanged);
        const QJsonDocument doc = reply(
            { { QStringLiteral("facilityData"),
                  QJsonArray { QJsonObject { { QStringLiteral("facility_code"), QStringLiteral("F1") },
                                   { QStringLiteral("facility_name"), QStringLiteral("North") } },
                      QJsonObject { { QStringLiteral("facility_code"), QStringLiteral("F2") },
                          { QStringLiteral("facility_name"), QStringLiteral("East") } },
                      QJsonObject { { QStringLiteral("facility_code"), QStringLiteral("F3") },
                          { QStringLiteral("facility_name"), QStringLiteral("North") } } } },
                { QStringLiteral("unitData"),
                    QJsonArray { QJsonObject { { QStringLiteral("unit_code"), QStringLiteral("U1") },
                        { QStringLiteral("unit_name"), QStringLiteral("A") } } } } });
        f.engine->parseFacilitiesJsonDocument(doc);
        QCOMPARE(f.engine->property("facilities").toStringList(),
            (QStringList { QStringLiteral("East"), QStringLiteral("North"), QStringLiteral("North") }));
        QCOMPARE(f.engine->facilityMap().size(), 2);
        QCOMPARE(f.engine->facilityMap().value(QStringLiteral("North")), QStringLiteral("F3"));
        QCOMPARE(facilities.count(), 2);
        f.engine->parseFacilitiesJsonDocument(doc);
        QCOMPARE(facilities.count(), 3); // announced even when nothing changed

        // unitsChanged fires once over two identical parses, so units are announced only on a
        // change. Facilities, above, announce on every parse.
        f.engine->parseUnitsJsonDocument(doc);
        f.engine->parseUnitsJsonDocument(doc);
        QCOMPARE(units.count(), 1);
        QCOMPARE(f.engine->property("units").toStringList(), QStringList { QStringLiteral("A") });
    }

    // A store name missing from storeCodeMap deletes both cached facility and unit files, clears
    // units and queues nothing.
    void choosingAStoreAsksForItsFacilities()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->storeCodeMap() = { { QStringLiteral("Main"), QStringLiteral("S9") } };
        f.engine->setProperty("units", QStringList { QStringLiteral("old unit") });
        f.engine->saveCache(reply({}), QStringLiteral("houseFacilities.jbin"));
        f.engine->saveCache(reply({}), QStringLiteral("houseUnits.jbin"));
        f.engine->getFacilities_api(QStringLiteral("Unknown"));
        QVERIFY(!QFile::exists(f.engine->dataPath(QStringLiteral("houseFacilities.jbin"))));
        QVERIFY(!QFile::exists(f.engine->dataPath(QStringLiteral("houseUnits.jbin"))));
        QVERIFY(f.engine->property("units").toStringList().isEmpty());
        QVERIFY(describe(f.engine->queuedItems()).isEmpty());

        // A known name stores its code under STORE_CODE and queues a High FACILITIES request with
        // that code as arg1.
        f.engine->getFacilities_api(QStringLiteral("Main"));
        QCOMPARE(EngineFixture::get(STORE_CODE), QStringLiteral("S9"));
        QCOMPARE(describe(f.engine->queuedItems()), QStringList { QStringLiteral("High FACILITIES S9") });
    }

    // With an empty cache, prepareAuxilaryData queues LU_CODE and USER_GUIDE at MidHigh, in that
    // order.
    void auxiliaryDataIsAskedWhenNotCached()
    {
        EngineFixture f;
        QVERIFY(f.started);
        f.holdBothSlots();
        f.engine->prepareAuxilaryData();
        QCOMPARE(describe(f.engine->queuedItems()),
            (QStringList { QStringLiteral("MidHigh LU_CODE "), QStringLiteral("MidHigh USER_GUIDE ") }));
    }

    // Of three guide links only page1.png is listed and fetched; run.sh and "..png" are left out.
    // The entry's id is the file's base name "page1", and its document points to the local copy
    // "UserGuide/page1.png". requestCount of 1 shows the dropped links are never requested.
    void userGuideIsListedAndDownloaded()
    {
        EngineFixture f;
        QVERIFY(f.started);
        // The length is given explicitly so the array holds exactly these ten bytes, and the
        // download is compared byte for byte.
        const QByteArray image("\x89PNG-guide", 10);
        f.server.setFile(QStringLiteral("/guide/page1.png"), image);
        // The guide links point at the fake server on localhost, so the downloader fetches from
        // it.
        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(f.server.port());
        const QJsonDocument doc = reply({ { QStringLiteral("userGuideData"),
            QJsonArray { QJsonObject { { QStringLiteral("user_guide_doc"),
                             base + QStringLiteral("/guide/page1.png") } },
                QJsonObject { { QStringLiteral("user_guide_doc"), base + QStringLiteral("/guide/run.sh") } },
                QJsonObject {
                    { QStringLiteral("user_guide_doc"), base + QStringLiteral("/guide/..png") } } } } });
        QSignalSpy done(&f.engine->fileDownloader(), &AsyncDownloader::downloaded);
        QSignalSpy guide(f.engine.data(), &CloudApiEngine::userGuideChanged);
        f.engine->parseUserGuideJsonDocument(doc);
        QCOMPARE(f.engine->property("userGuide").toJsonArray(),
            (QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("page1") },
                { QStringLiteral("user_guide_doc"), QStringLiteral("UserGuide/page1.png") } } }));
        // userGuideChanged is emitted twice for a single parse.
        QCOMPARE(guide.count(), 2);
        // The file downloads asynchronously, so the test waits for downloaded. The signal's second
        // argument is the relative path without the extension.
        QVERIFY(done.wait());
        QCOMPARE(done.first().at(1).toString(), QStringLiteral("../UserGuide/page1"));
        QFile file(f.engine->dataPath(QStringLiteral("UserGuide/page1.png")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), image);
        QCOMPARE(f.server.requestCount(), 1);
    }
};

QTEST_MAIN(TstReferenceData)
#include "tst_referencedata.moc"
