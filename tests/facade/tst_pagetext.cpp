// The text helpers of the pages: aligned columns, a resident's age, the clearance label.
#include "pagetext.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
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
    void paperImageUrl_data();
    void paperImageUrl();
};

void TestPageText::equalWidth()
{
    // These metrics come from the application font, which needs the GUI application that
    // QTEST_MAIN starts.
    const QFontMetrics metrics(QGuiApplication::font());
    const QString text = QStringLiteral("Dose");
    const int textWidth = metrics.horizontalAdvance(text);
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    // Each expectation below measures padding in whole space widths. A zero width would make every
    // width look equal to the text width.
    QVERIFY(space > 0);
    // Wider than the column, or exactly as wide: the text alone.
    QCOMPARE(PageText::equalWidthText(text, textWidth - 1, metrics), text);
    QCOMPARE(PageText::equalWidthText(text, textWidth, metrics), text);
    // Three and a half spaces short: four spaces (rounded up).
    QCOMPARE(PageText::equalWidthText(text, textWidth + 3.5 * space, metrics), text + QStringLiteral("    "));
    // An exact multiple of the space width needs no rounding: three spaces short gives three
    // spaces, not four.
    QCOMPARE(PageText::equalWidthText(text, textWidth + 3 * space, metrics), text + QStringLiteral("   "));
    // A runaway width is bounded.
    QVERIFY(PageText::equalWidthText(text, 1e18, metrics).size() <= text.size() + 4096);
}

void TestPageText::residentAge_data()
{
    QTest::addColumn<QString>("born");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("age");
    // Birth dates are read as day/month/year. For 31/12/1950, 2026 minus 1950 is 76, but on 1
    // January the birthday has not come yet, so the expected age is 75.
    QTest::newRow("New Year's Eve 1950, on New Year's Day 2026") << "31/12/1950" << QDate(2026, 1, 1) << "75";
    QTest::newRow("New Year's Eve 1950, on New Year's Eve 2026")
        << "31/12/1950" << QDate(2026, 12, 31) << "76";
    // Same month, earlier day: the birthday has not come yet, so 75 rather than 76. The month
    // alone is not enough to decide.
    QTest::newRow("day before the birthday in the same month") << "15/06/1950" << QDate(2026, 6, 14) << "75";
    QTest::newRow("on the birthday") << "15/06/1950" << QDate(2026, 6, 15) << "76";
    QTest::newRow("birthday passed") << "15/06/1950" << QDate(2026, 7, 1) << "76";
    // A year-first date is not in day/month/year form and is reported as "N/A", the same as an
    // empty one.
    QTest::newRow("unreadable date") << "1950-12-31" << QDate(2026, 6, 30) << "N/A";
    QTest::newRow("empty") << "" << QDate(2026, 6, 30) << "N/A";
}

void TestPageText::residentAge()
{
    QFETCH(QString, born);
    QFETCH(QDate, today);
    QFETCH(QString, age);
    // Passing today as an argument keeps the result independent of the clock.
    QCOMPARE(PageText::residentAge(born, today), age);
}

void TestPageText::clearance_data()
{
    QTest::addColumn<QString>("crcl");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("expected");
    // When both are known, clearance and date are joined by " , ". With convert set, a yyyy-MM-dd
    // date is shown as MM/dd/yyyy, so 2020-03-07 becomes 03/07/2020.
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
    // When converting, a date that is not in yyyy-MM-dd form is dropped, leaving the clearance
    // alone.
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

void TestPageText::paperImageUrl_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // Each row creates the listed files in a temporary folder that stands in for the forms folder.
    // An image is found for the code with .jpg, .png or no extension, but not .jbin, not for
    // another code, not for an empty code, and not for a code that contains a path.
    QTest::newRow("a JPEG download") << QStringList { QStringLiteral("V7.jpg") } << "V7"
                                     << "V7.jpg";
    QTest::newRow("a PNG download") << QStringList { QStringLiteral("V7.png") } << "V7"
                                    << "V7.png";
    QTest::newRow("a download without extension") << QStringList { QStringLiteral("V7") } << "V7"
                                                  << "V7";
    QTest::newRow("the fields file is no image") << QStringList { QStringLiteral("V7.jbin") } << "V7"
                                                 << "";
    QTest::newRow("another version's image") << QStringList { QStringLiteral("V8.png") } << "V7"
                                             << "";
    QTest::newRow("no code") << QStringList { QStringLiteral(".png") } << ""
                             << "";
    QTest::newRow("a path is not a code") << QStringList { QStringLiteral("sub/V7.png") } << "sub/V7"
                                          << "";
}

void TestPageText::paperImageUrl()
{
    QFETCH(QStringList, files);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // A new temporary folder for each row, removed when the row ends, so no row sees another row's
    // files.
    QTemporaryDir forms;
    QVERIFY(forms.isValid());
    for (const QString &name : files) {
        // The parent folder is made first so that "sub/V7.png" can be created inside its
        // subfolder.
        QVERIFY(QDir(forms.path()).mkpath(QFileInfo(forms.filePath(name)).path()));
        QFile file(forms.filePath(name));
        // Opening for writing creates an empty file; empty files are enough for every row here.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString url = PageText::paperImageUrl(forms.path(), code);
    // A match is expected as the file URL string of that file in the folder; no match is expected
    // as a null QString.
    QCOMPARE(url, expected.isEmpty() ? QString() : QUrl::fromLocalFile(forms.filePath(expected)).toString());
}

// A GUI application, unlike the other files' GUI-less main, because equalWidth measures text with
// QGuiApplication::font.
QTEST_MAIN(TestPageText)
#include "tst_pagetext.moc"
