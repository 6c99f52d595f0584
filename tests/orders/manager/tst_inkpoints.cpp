// The spelling of ink points: the bytes written to the working file must be the text that the
// rest of the program reads, writes and uploads, number for number.
#include "inkpoints.h"
#include "testseed.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

// The number as pointText spells it, alone.
QByteArray reference(float v)
{
    return QString::number(double(v), 'g', 6).toLatin1();
}

// The number as pointBytes spells it: the scale is the value itself, for the pixel (1, 1).
QByteArray spelt(float v)
{
    const QByteArray point = InkPoints::pointBytes(QPoint(1, 1), v, 1.0f);
    return point.mid(1, point.indexOf(' ') - 1);
}

float fromBits(quint32 bits)
{
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

class TestInkPoints : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void everyPixelOfThePanel_data();
    void everyPixelOfThePanel();
    void randomNumbers();
};

void TestInkPoints::numbers_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0.0f << QByteArray("0");
    QTest::newRow("negative zero") << -0.0f << QByteArray("0");
    QTest::newRow("whole") << 720.0f << QByteArray("720");
    QTest::newRow("six digits") << 51.2821f << QByteArray("51.2821");
    QTest::newRow("negative") << -2.5641f << QByteArray("-2.5641");
    // A value halfway between two six-digit numbers goes away from zero.
    QTest::newRow("tie rounds up") << 123.0625f << QByteArray("123.063");
    QTest::newRow("tie after an odd digit") << 123.1875f << QByteArray("123.188");
    QTest::newRow("tie of seven digits") << 1024.125f << QByteArray("1024.13");
    QTest::newRow("negative tie") << -1024.125f << QByteArray("-1024.13");
    QTest::newRow("tie of a whole number") << 100000.5f << QByteArray("100001");
    QTest::newRow("rounds over a power of ten") << 99999.95f << QByteArray("100000");
    QTest::newRow("rounds to a million") << 999999.5f << QByteArray("1e+06");
    QTest::newRow("largest before the exponent") << 999998.5f << QByteArray("999999");
    QTest::newRow("a million") << 1e6f << QByteArray("1e+06");
    QTest::newRow("large") << 123456789.0f << QByteArray("1.23457e+08");
    QTest::newRow("smallest without exponent") << 0.0001f << QByteArray("0.0001");
    QTest::newRow("small") << 0.00012345675f << QByteArray("0.000123457");
    QTest::newRow("below the smallest") << 0.00009999f << QByteArray("9.999e-05");
    QTest::newRow("rounds up to the smallest") << 0.00009999996f << QByteArray("0.0001");
    QTest::newRow("leading zeros") << 0.0123f << QByteArray("0.0123");
    QTest::newRow("trailing zeros dropped") << 1.5f << QByteArray("1.5");
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << QByteArray("inf");
}

void TestInkPoints::numbers()
{
    QFETCH(float, value);
    QFETCH(QByteArray, text);
    QCOMPARE(reference(value), text);
    QCOMPARE(spelt(value), text);
}

// Every pixel of the panel and a margin around it, at the page's scale and at others.
void TestInkPoints::everyPixelOfThePanel_data()
{
    QTest::addColumn<float>("scaleX");
    QTest::addColumn<float>("scaleY");
    QTest::newRow("page of 720 x 932") << 720.0f / 1404.0f << 932.0f / 1872.0f;
    QTest::newRow("page of the order manager's tests") << 0.51282054f << 0.49786323f;
    QTest::newRow("one to one") << 1.0f << 1.0f;
    QTest::newRow("thirds and sevenths") << 1.0f / 3.0f << 1.0f / 7.0f;
    QTest::newRow("enlarged") << 2.5f << 7.3125f;
    QTest::newRow("tiny") << 1.0e-5f << 3.0e-7f;
    QTest::newRow("huge") << 999.9f << 12345.6f;
}

void TestInkPoints::everyPixelOfThePanel()
{
    QFETCH(float, scaleX);
    QFETCH(float, scaleY);
    for (int x = -100; x <= 1504; ++x) {
        for (int y : { x, 1872 - x, x + 300 }) {
            const QPoint pixel(x, y);
            const QByteArray expected = InkPoints::pointText(pixel, scaleX, scaleY).toLatin1();
            if (InkPoints::pointBytes(pixel, scaleX, scaleY) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QString::fromLatin1(InkPoints::pointBytes(pixel, scaleX, scaleY)))
                                     .arg(QString::fromLatin1(expected))));
        }
    }
}

// Floats of every magnitude, from their bit patterns.
void TestInkPoints::randomNumbers()
{
    QRandomGenerator random(testSeed());
    for (int i = 0; i < 200000; ++i) {
        // Exponents from 2^-40 to 2^40, any mantissa, either sign.
        const quint32 exponent = 87 + random.bounded(81);
        const quint32 bits = (random.generate() & 0x807fffffu) | (exponent << 23);
        const float v = fromBits(bits);
        if (spelt(v) != reference(v))
            QFAIL(qPrintable(QStringLiteral("%1 (bits %2): %3 instead of %4")
                                 .arg(double(v), 0, 'g', 17)
                                 .arg(bits, 8, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(spelt(v)))
                                 .arg(QString::fromLatin1(reference(v)))));
    }
}

QTEST_GUILESS_MAIN(TestInkPoints)
#include "tst_inkpoints.moc"
