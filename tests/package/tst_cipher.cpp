#include "cipher.h"

#include <QtTest>

class TestCipher : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        const QByteArray plain("{\"resident\":\"Zo\xc3\xab\"}");
        const QByteArray sealed = Cipher::data_double_encrypt("uuid", "aa:bb", plain);
        QVERIFY(!sealed.isEmpty());
        QCOMPARE(Cipher::data_double_decrypt("uuid", "aa:bb", sealed), plain);
        QVERIFY(Cipher::data_double_decrypt("uuid", "aa:bc", sealed).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
