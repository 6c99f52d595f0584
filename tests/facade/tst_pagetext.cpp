// The text helpers of the pages: aligned columns, a resident's age, the clearance label.
#include "pagetext.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QtTest>

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void equalWidth();
    void residentAge_data();
    void residentAge();
    void clearance_data();
    void clearance();
};

void TestPageText::equalWidth()
{
    const QFontMetrics metrics(QGuiApplication::font());
    const QString text = QStringLiteral("Dose");
    const int textWidth = metrics.horizontalAdvance(text);
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    QVERIFY(space > 0);
    // Wider than the column, or exactly as wide: the text alone.
    QCOMPARE(PageText::equalWidthText(text, textWidth - 1, metrics), text);
    QCOMPARE(PageText::equalWidthText(text, textWidth, metrics), text);
    // Three and a half spaces short: four spaces (rounded up).
    QCOMPARE(PageText::equalWidthText(text, textWidth + 3.5 * space, metrics), text + QStringLiteral("    "));
    QCOMPARE(PageText::equalWidthText(text, textWidth + 3 * space, metrics), text + QStringLiteral("   "));
    // A runaway width is bounded.
    QVERIFY(PageText::equalWidthText(text, 1e18, metrics).size() <= text.size() + 4096);
}

void TestPageText::residentAge_data()
{
    QTest::addColumn<QString>("born");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("age");
    QTest::newRow("New Year's Eve 1950, any day of 2026") << "31/12/1950" << QDate(2026, 1, 1) << "76";
    QTest::newRow("birthday not yet reached still counts the year")
        << "31/12/1950" << QDate(2026, 6, 30) << "76";
    QTest::newRow("unreadable date") << "1950-12-31" << QDate(2026, 6, 30) << "N/A";
    QTest::newRow("empty") << "" << QDate(2026, 6, 30) << "N/A";
}

void TestPageText::residentAge()
{
    QFETCH(QString, born);
    QFETCH(QDate, today);
    QFETCH(QString, age);
    QCOMPARE(PageText::residentAge(born, today), age);
}

void TestPageText::clearance_data()
{
    QTest::addColumn<QString>("crcl");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing known") << ""
                                   << "" << true << "N/A";
    QTest::newRow("date only") << ""
                               << "2020-03-07" << true << "03/07/2020";
    QTest::newRow("clearance only") << "45"
                                    << "" << true << "45";
    QTest::newRow("both, converted") << "45"
                                     << "2020-03-07" << true << "45 , 03/07/2020";
    QTest::newRow("both, as given") << "45"
                                    << "2020-03-07" << false << "45 , 2020-03-07";
    QTest::newRow("unreadable date counts as none") << "45"
                                                    << "07.03.2020" << true << "45";
}

void TestPageText::clearance()
{
    QFETCH(QString, crcl);
    QFETCH(QString, date);
    QFETCH(bool, convert);
    QFETCH(QString, expected);
    QCOMPARE(PageText::clearanceText(crcl, date, convert), expected);
}

QTEST_MAIN(TestPageText)
#include "tst_pagetext.moc"
