// The benchmarks' verdicts: a run that did not finish makes the report fail, never a ratio.
#include "pairedratio.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <unistd.h>

namespace {

// What a call writes to standard output.
QByteArray printedBy(const std::function<void()> &call)
{
    // Captures anything written to file descriptor 1, C stdio and Qt output alike, by pointing it
    // at a temporary file for the call.
    QTemporaryFile file;
    if (!file.open())
        return QByteArray("(no temporary file)");
    // Flushed before each switch, so buffered text lands on the side it was written on.
    std::fflush(stdout);
    // The real stdout is kept here and put back after the call.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    call();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // Rewound, as the call's writes left the position at the end.
    file.seek(0);
    return file.readAll();
}

using Costs = std::vector<double>;

} // namespace

// Costs must be a metatype to serve as a QTest data column.
Q_DECLARE_METATYPE(Costs)

class TstBenchSupport : public QObject
{
    Q_OBJECT

private slots:
    void reportOfPairs_data()
    {
        QTest::addColumn<Costs>("baseline");
        QTest::addColumn<Costs>("subject");
        QTest::addColumn<bool>("met");
        QTest::addColumn<QByteArray>("verdict");
        const double nan = std::nan("");
        // The expected figures match the median of the pair ratios: 5, 4 and 6 give 5.00x; in the
        // next row 9, 9.5 and 5 give 9, over 8.
        QTest::newRow("within the target") << Costs { 100, 110, 90 } << Costs { 500, 440, 540 } << true
                                           << QByteArray("ratio 5.00x, target at most 8.00x: ok");
        QTest::newRow("over the target")
            << Costs { 100, 100, 100 } << Costs { 900, 950, 500 } << false << QByteArray("OVER TARGET");
        // A subject that did not finish in its time is the slowest run, not the fastest.
        QTest::newRow("one subject unfinished")
            << Costs { 100, 100, 100 } << Costs { 500, Bench::Unfinished, 500 } << false
            << QByteArray("FAIL: 1 of 3 pairs did not finish");
        QTest::newRow("every subject unfinished")
            << Costs { 100, 100 } << Costs { Bench::Unfinished, Bench::Unfinished } << false
            << QByteArray("FAIL: 2 of 2 pairs did not finish");
        // A broken baseline, whether unfinished, zero or NaN in the next rows, counts as a failed
        // pair; only the verdict's start is checked, so its wording may go on.
        QTest::newRow("a baseline unfinished")
            << Costs { 100, Bench::Unfinished, 100 } << Costs { 500, 500, 500 } << false
            << QByteArray("FAIL: 1 of 3 pairs");
        QTest::newRow("a baseline of no cost")
            << Costs { 100, 0, 100 } << Costs { 500, 500, 500 } << false << QByteArray("FAIL: 1 of 3 pairs");
        QTest::newRow("a cost that is not a number") << Costs { 100, 100, 100 } << Costs { 500, nan, 500 }
                                                     << false << QByteArray("FAIL: 1 of 3 pairs");
        // No pairs at all must fail rather than pass for lack of evidence.
        QTest::newRow("no pairs") << Costs {} << Costs {} << false << QByteArray("FAIL: 0 of 0 pairs");
    }

    void reportOfPairs()
    {
        QFETCH(Costs, baseline);
        QFETCH(Costs, subject);
        QFETCH(bool, met);
        QFETCH(QByteArray, verdict);
        // The baseline reads next and the subject advances it, so a pair's two costs share an
        // index only when measurePairs runs the baseline first in each pair.
        size_t next = 0;
        const Bench::PairedRatio pairs = Bench::measurePairs(
            int(baseline.size()), [&] { return baseline.at(next); }, [&] { return subject.at(next++); });
        // Starts as the opposite of met, so the comparison fails if report is never reached inside
        // the capture.
        bool reported = !met;
        const QByteArray printed = printedBy([&] { reported = pairs.report("sync", "ms", 8.0); });
        QCOMPARE(reported, met);
        // On failure the whole captured output is shown.
        QVERIFY2(printed.contains(verdict), printed.constData());
        if (!met && verdict.startsWith("FAIL")) {
            // No figure that could pass for a result: neither a ratio nor a verdict of ok.
            QVERIFY2(!printed.contains("x, target") && !printed.contains(": ok"), printed.constData());
        }
    }
};

// Appless: no QCoreApplication is built, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstBenchSupport)
#include "tst_benchsupport.moc"
