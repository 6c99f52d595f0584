// Whether an order page opens, and what the refusal names when it does not.
#include "pageopen.h"

#include <QtTest>

// Data-driven test: each row of missing_data is run once by missing, and the expected string is
// either empty, meaning the page opens, or the name of the piece that stops it.
class TestPageOpen : public QObject
{
    Q_OBJECT

private slots:
    void missing_data();
    void missing();
    void refusalNamesWhatIsMissing();
};

void TestPageOpen::missing_data()
{
    // The kind column picks which PageOpen helper the row is run against. The meaning of first and
    // second depends on the kind, as the column notes say.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("first"); // resident text, ink file or resident code
    QTest::addColumn<QString>("second"); // paper type or page code
    // When this is true, missing() passes an object holding patient_code P1; when false, it passes
    // an empty QJsonObject. Blank rows never pass it on, so their value has no effect.
    QTest::addColumn<bool>("hasMetaData");
    QTest::addColumn<QString>("missing");
    QTest::newRow("blank page opens") << "blank"
                                      << "{\"patient_code\":\"P1\"}"
                                      << "PT1" << true << "";
    QTest::newRow("blank page, no resident") << "blank"
                                             << ""
                                             << "PT1" << true << "resident";
    QTest::newRow("blank page, no paper") << "blank"
                                          << "{\"patient_code\":\"P1\"}"
                                          << "" << true << "prescription paper";
    // Archived rows leave second empty, because missingForArchivedPage is given only the ink file
    // and the metadata.
    QTest::newRow("archived page opens") << "archived"
                                         << "/data/pages/a.vdf"
                                         << "" << true << "";
    QTest::newRow("archived page, no ink file") << "archived"
                                                << ""
                                                << "" << true << "archived page";
    // The ink file is present here, so the absent metadata is what gets named.
    QTest::newRow("archived page, no metadata") << "archived"
                                                << "/data/pages/a.vdf"
                                                << "" << false << "resident metadata";
    QTest::newRow("server page opens") << "server"
                                       << "P1"
                                       << "PI7" << true << "";
    QTest::newRow("server page, no resident") << "server"
                                              << ""
                                              << "PI7" << true << "resident";
    // A code that climbs out of the forms folder is refused under the same name, "page", as an
    // empty code in the next row.
    QTest::newRow("server page, code outside the forms folder") << "server"
                                                                << "P1"
                                                                << "../PI7" << true << "page";
    QTest::newRow("server page, no code") << "server"
                                          << "P1"
                                          << "" << true << "page";
    QTest::newRow("server page, no metadata") << "server"
                                              << "P1"
                                              << "PI7" << false << "resident metadata";
}

void TestPageOpen::missing()
{
    QFETCH(QString, kind);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, hasMetaData);
    QFETCH(QString, missing);
    QJsonObject metaData;
    if (hasMetaData)
        metaData.insert(QStringLiteral("patient_code"), QStringLiteral("P1"));
    QString found;
    // Any kind other than "blank" or "archived" goes to the server helper, which is how the
    // "server" rows are reached.
    if (kind == QLatin1String("blank"))
        found = PageOpen::missingForBlankPage(first, second);
    else if (kind == QLatin1String("archived"))
        found = PageOpen::missingForArchivedPage(first, metaData);
    else
        found = PageOpen::missingForServerPage(first, second, metaData);
    // QString comparison: a row whose expected value is empty passes only if the helper returns an
    // empty string.
    QCOMPARE(found, missing);
}

void TestPageOpen::refusalNamesWhatIsMissing()
{
    // The name passed in is placed between "its " and " is missing", so "page" yields "its page is
    // missing".
    QCOMPARE(PageOpen::refusalMessage(QStringLiteral("page")),
        QStringLiteral("This page cannot be opened: its page is missing. Please refresh and try again."));
}

// GUI-less main: these helpers need only a core application.
QTEST_GUILESS_MAIN(TestPageOpen)
#include "tst_pageopen.moc"
