/*
 * Tests the cipher layer in two stages. Known-answer checks cover the AES-256-CTR building block,
 * HMAC-SHA256, SHA-256, MD5, Base64 and the hex helpers. The sealed form that data_double_encrypt
 * produces is then taken apart with Qt's own HMAC and the module's CTR routine, checking the
 * layout tag | IV | ciphertext and the keys derived from uuid and mac. Later tests feed that form
 * irregular Base64, tampered bytes, oversized input and several threads at once. LogCapture counts
 * the warnings and critical messages each path must emit, so both a missing report and an extra
 * one fail.
 */
#include "aes_sha256_ctr.h"
#include "cipher.h"
#include "logcapture.h"
#include "sha256.h"

#include <QMessageAuthenticationCode>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// Fixed device identity that every sealing test derives its keys from; the other tests change one
// part of it to get a different key.
const QString Uuid = QStringLiteral("6f1c2a9e-3b7d-4e21-9c55-0d8e7a4b1f30");
const QString Mac = QStringLiteral("b8:27:eb:12:34:56");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Independent HMAC-SHA256 from Qt, used to recompute tags and derived keys without the module's
// own HMAC code.
QByteArray qtHmac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Runs the module's fixed-IV CTR routine into a buffer of the same size; a short or failed run
// returns a marker text instead, so the comparison that follows fails visibly rather than matching
// stale bytes.
QByteArray aesCtr(const QByteArray &in, const QByteArray &key, const QByteArray &iv)
{
    QByteArray out(in.size(), '\0');
    const int n = aes_sha256_ctr::encrypt(reinterpret_cast<const unsigned char *>(in.constData()), in.size(),
        reinterpret_cast<const unsigned char *>(key.constData()),
        reinterpret_cast<const unsigned char *>(iv.constData()),
        reinterpret_cast<unsigned char *>(out.data()));
    // The routine reports how many bytes it wrote, so anything other than the full input length
    // counts as failure.
    return n == in.size() ? out : QByteArray("failed");
}

} // namespace

class TestCipher : public QObject
{
    Q_OBJECT

private slots:
    // NIST SP 800-38A, F.5.5 CTR-AES256.Encrypt, through the fixed-IV building block.
    void aes256CtrKnownAnswer()
    {
        const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        const QByteArray counter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
        const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172a"
                                     "ae2d8a571e03ac9c9eb76fac45af8e51"
                                     "30c81c46a35ce411e5fbc1191a0a52ef"
                                     "f69f2445df4f9b17ad2b417be66c3710");
        const QByteArray cipher = hex("601ec313775789a5b7a7f504bbf3d228"
                                      "f443e3ca4d62b59aca84e990cacaf5c5"
                                      "2b0930daa23de94ce87017ba2d84988d"
                                      "dfc9c58db67aada613c2dd08457941a6");
        const QByteArray authKey(32, '\x5a');
        // sealRaw takes the IV from the caller, unlike data_double_encrypt, which draws a fresh
        // one; that is what lets a published counter-mode vector be checked through the sealing
        // path.
        const QByteArray sealed = CipherInternal::sealRaw(plain, key, authKey, counter);
        // 32 bytes of tag, 16 of IV, then 64 of ciphertext: 112 bytes.
        QCOMPARE(sealed.size(), 32 + 16 + plain.size());
        QCOMPARE(sealed.mid(32, 16).toHex(), counter.toHex());
        QCOMPARE(sealed.mid(48).toHex(), cipher.toHex());
        // The tag is HMAC-SHA256 over IV and ciphertext (checked with Qt's own HMAC).
        QCOMPARE(sealed.left(32).toHex(), qtHmac(authKey, counter + cipher).toHex());
        // Counter mode is its own inverse, and a partial last block is not padded.
        QCOMPARE(aesCtr(cipher, key, counter).toHex(), plain.toHex());
        // 20 bytes is one full block plus 4 bytes of a second, so the result must be exactly the
        // first 20 ciphertext bytes, with no padding added.
        QCOMPARE(aesCtr(plain.left(20), key, counter).toHex(), cipher.left(20).toHex());
    }

    void hmacKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("mac");
        // RFC 4231, test cases 1-7 (case 5 truncated to 128 bits).
        QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                           << hex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                           << hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                           << hex("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
        QTest::newRow("4") << hex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                           << QByteArray(50, '\xcd')
                           << hex("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
        QTest::newRow("5 truncated") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                                     << hex("a3b6167473100ee06e0c796c2955552b");
        QTest::newRow("6 long key")
            << QByteArray(131, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
            << hex("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
        QTest::newRow("7 long key and data")
            << QByteArray(131, '\xaa')
            << QByteArray(
                   "This is a test using a larger than block-size key and a larger than block-size data. "
                   "The key needs to be hashed before being used by the HMAC algorithm.")
            << hex("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
    }

    void hmacKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, mac);
        // The buffer holds a full digest; the row with the shorter expected MAC asks for only 16
        // bytes, and the return value must equal the requested length.
        unsigned char out[32] = {};
        QCOMPARE(hmac_sha256(key.constData(), size_t(key.size()), data.constData(), size_t(data.size()), out,
                     size_t(mac.size())),
            size_t(mac.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), mac.size()).toHex(), mac.toHex());
        // The string interface always gives the full 32-byte digest, so it is only checked on rows
        // that expect one.
        if (mac.size() == 32) {
            const std::string viaInterface
                = Cipher::hmac_sha256_interface(data.toStdString(), key.toStdString()); // data first
            QCOMPARE(QByteArray::fromStdString(viaInterface).toHex(), mac.toHex());
        }
    }

    void sha256KnownAnswers()
    {
        SHA256_HASH digest;
        Sha256Calculate("abc", 3, &digest);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest.bytes), 32).toHex(),
            QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

        // Incremental, over a context that is used twice.
        Sha256Context context;
        const QByteArray message("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
        // Reinitialising must fully reset the context; a second round that carried state over from
        // the first would produce a different digest.
        for (int round = 0; round < 2; ++round) {
            Sha256Initialise(&context);
            // Splitting the message at 5 bytes makes the update path join a partial block with the
            // rest of the data.
            Sha256Update(&context, message.constData(), 5);
            Sha256Update(&context, message.constData() + 5, uint32_t(message.size() - 5));
            Sha256Finalise(&context, &digest);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest.bytes), 32).toHex(),
                QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
        }
    }

    void md5KnownAnswers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("digest");
        // RFC 1321, appendix A.5.
        QTest::newRow("empty") << "" << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << "a" << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << "abc" << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << "message digest" << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                                  << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        QTest::newRow("alphanumeric") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                      << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("digits")
            << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
    }

    void md5KnownAnswers()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, digest);
        // The result is compared as lowercase hexadecimal text, not raw digest bytes.
        QCOMPARE(Cipher::cipher_md5_encrypt(text), digest);
    }

    void base64KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("encoded");
        // RFC 4648, section 10.
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
        QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
        QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
        QTest::newRow("high bytes") << hex("fbff00") << QByteArray("+/8A");
    }

    void base64KnownAnswers()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, encoded);
        // Each row is checked both ways: encoding the plain bytes and decoding the expected text
        // back.
        QCOMPARE(QByteArray::fromStdString(Cipher::base64_encode(plain.toStdString())), encoded);
        QCOMPARE(QByteArray::fromStdString(Cipher::base64_decode(encoded.toStdString())), plain);
    }

    void base64Details()
    {
        // Cipher::b is the encoding alphabet itself; '+' and '/' for values 62 and 63 are what the
        // high-bytes row exercises.
        QCOMPARE(QByteArray(Cipher::b),
            QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"));
        // Decoding stops at the first character outside the alphabet.
        QCOMPARE(Cipher::base64_decode("Zm9v!Zm9v"), std::string("foo"));
        // The text form encodes the UTF-8 bytes of the trimmed text.
        QCOMPARE(
            Cipher::base64_encode(QString::fromUtf8(" \xc3\xa9t\xc3\xa9\n")), QStringLiteral("w6l0w6k="));
    }

    void hexConversions()
    {
        // The length argument keeps the embedded zero byte, which a plain C string would end at.
        QCOMPARE(Cipher::bin2hex(std::string("\x00\xff"
                                             "A",
                     3)),
            std::string("00ff41"));
        // Upper-case hex digits are accepted on input, while bin2hex writes lower case.
        QCOMPARE(Cipher::hex2bin("00FF41"),
            std::string("\x00\xff"
                        "A",
                3));
        // Odd-length input and non-hex characters both give an empty result rather than a partial
        // one.
        QCOMPARE(Cipher::hex2bin("abc"), std::string());
        QCOMPARE(Cipher::hex2bin("zz"), std::string());
    }

    void randomBytes()
    {
        // A request below 16 bytes still yields 16; a larger one yields exactly what was asked
        // for.
        QCOMPARE(Cipher::openssl_random_pseudo_bytes(4).size(), 16);
        QCOMPARE(Cipher::openssl_random_pseudo_bytes(37).size(), 37);
        // The first 16 bytes never take the value 255; the others are random too (not zero).
        int tailZeros = 0;
        for (int round = 0; round < 300; ++round) {
            const QByteArray bytes = Cipher::openssl_random_pseudo_bytes(32);
            QVERIFY(!bytes.left(16).contains('\xff'));
            tailZeros += bytes.mid(16).count('\0');
        }
        // 300 rounds give 4800 tail bytes, about 19 of which would be zero by chance; the bound of
        // 600 only fails if the tail is largely left unfilled.
        QVERIFY2(tailZeros < 300 * 16 / 8, qPrintable(QString::number(tailZeros)));
    }

    void timingSafeEquality_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        const QByteArray tag(32, '\x11');
        QTest::newRow("same") << tag << QByteArray(tag) << true;
        // Differences at the first and the last byte are both checked, so a comparison that stops
        // early or skips the end fails one of these rows.
        QTest::newRow("first byte") << tag << QByteArray(tag).replace(0, 1, "\x12") << false;
        QTest::newRow("last byte") << tag << QByteArray(tag).replace(31, 1, "\x12") << false;
        QTest::newRow("shorter") << tag << tag.left(31) << false;
        // Two empty inputs count as equal.
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    }

    void timingSafeEquality()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(Cipher::hashEquals(a, b), equal);
    }

    void timingSafeTextEquality_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QStringLiteral("4321") << QStringLiteral("4321") << true;
        QTest::newRow("last digit") << QStringLiteral("4321") << QStringLiteral("4322") << false;
        QTest::newRow("prefix") << QStringLiteral("4321") << QStringLiteral("432") << false;
        // A null QString and an empty one compare as equal.
        QTest::newRow("empty and empty") << QString() << QStringLiteral("") << true;
        QTest::newRow("case") << QStringLiteral("abc") << QStringLiteral("ABC") << false;
        // A non-ASCII character against its ASCII look-alike must differ.
        QTest::newRow("non-ASCII") << QStringLiteral("Zo\u00eb") << QStringLiteral("Zoe") << false;
    }

    void timingSafeTextEquality()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(Cipher::hashEquals(a, b), equal);
    }

    // The stored form, taken apart with independent code: keys derived from the build's labels.
    void layoutAndKeyDerivation()
    {
        const QByteArray plain("{\"resident\":\"Zo\xc3\xab\",\"room\":12}");
        // With the Base64 removed, the stored form is 48 bytes (tag and IV) longer than the
        // plaintext, so a 32-byte document gives 80.
        const QByteArray sealed = QByteArray::fromBase64(Cipher::data_double_encrypt(Uuid, Mac, plain));
        QCOMPARE(sealed.size(), 48 + plain.size());

        // The device key is the Base64 text of the UTF-8 bytes of uuid followed by mac; the two
        // working keys are HMACs of the two labels under it.
        const QByteArray deviceKey = (Uuid + Mac).toUtf8().toBase64();
        const QByteArray authKey = qtHmac(deviceKey, EXPECTED_AUTH_LABEL);
        const QByteArray encKey = qtHmac(deviceKey, EXPECTED_ENC_LABEL);
        // Checking the label lengths catches a label that is cut short or carries a trailing zero
        // byte, which would still give a deterministic but different key.
        QCOMPARE(QByteArray(EXPECTED_AUTH_LABEL).size(), 14);
        QCOMPARE(QByteArray(EXPECTED_ENC_LABEL).size(), 10);
        // The tag covers the IV and the ciphertext, that is, everything after the first 32 bytes.
        QCOMPARE(sealed.left(32).toHex(), qtHmac(authKey, sealed.mid(32)).toHex());
        QCOMPARE(aesCtr(sealed.mid(48), encKey, sealed.mid(32, 16)), plain);
    }

    // Long documents go through encryption and decryption in steps; whatever the length, the
    // stored form is plain padded Base64 of tag | IV | ciphertext, checked with independent code.
    void layoutAtEverySize_data()
    {
        QTest::addColumn<int>("length");
        // Lengths sit just below, at and above 12288 and twice 12288, plus very small and large
        // cases, so every stepped path and its last partial step run at least once.
        for (const int length : { 1, 16, 17, 12287, 12288, 12289, 2 * 12288 + 1, 2 * 12288 + 2, 100000 })
            QTest::newRow(qPrintable(QString::number(length))) << length;
    }

    void layoutAtEverySize()
    {
        QFETCH(int, length);
        QByteArray plain(length, Qt::Uninitialized);
        // A varying byte pattern, so a step that is repeated, dropped or misplaced changes the
        // result.
        for (int i = 0; i < length; ++i)
            plain[i] = char(i * 7 + i / 251);
        const QByteArray text = Cipher::data_double_encrypt(Uuid, Mac, plain);
        const QByteArray sealed = QByteArray::fromBase64(text);
        // Re-encoding the decoded bytes must reproduce the text exactly, which excludes line
        // breaks or other characters in the stored form.
        QCOMPARE(sealed.toBase64(), text);
        QCOMPARE(sealed.size(), 48 + length);

        const QByteArray deviceKey = (Uuid + Mac).toUtf8().toBase64();
        QCOMPARE(
            sealed.left(32).toHex(), qtHmac(qtHmac(deviceKey, EXPECTED_AUTH_LABEL), sealed.mid(32)).toHex());
        QVERIFY(aesCtr(sealed.mid(48), qtHmac(deviceKey, EXPECTED_ENC_LABEL), sealed.mid(32, 16)) == plain);

        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, text) == plain);
        // The flag marks the input as the raw form, so no Base64 decoding is done.
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, sealed, true) == plain);
        const QByteArray raw = Cipher::data_double_encrypt(Uuid, Mac, plain, true);
        QCOMPARE(raw.size(), 48 + length);
        // A raw form, encoded to Base64 by Qt, decrypts like the module's own text form.
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, raw.toBase64()) == plain);
    }

    // Text that is not plain Base64 somewhere far into a long document: Qt's decoder decides,
    // which skips characters outside the alphabet.
    void irregularBase64LateInLongText_data()
    {
        QTest::addColumn<QByteArray>("inserted");
        QTest::addColumn<bool>("decrypts");
        QTest::newRow("line breaks") << QByteArray("\n\r\n\n") << true;
        QTest::newRow("spaces") << QByteArray("    ") << true;
        QTest::newRow("stray padding") << QByteArray("====") << true;
        QTest::newRow("foreign character") << QByteArray("*") << false;
    }

    void irregularBase64LateInLongText()
    {
        QFETCH(QByteArray, inserted);
        QFETCH(bool, decrypts);
        // 4000 repeats of 15 bytes give 60000 plaintext bytes, so the Base64 text is 80064
        // characters and position 40000 lies about halfway through.
        const QByteArray plain = QByteArray("resident notes ").repeated(4000);
        QByteArray text = Cipher::data_double_encrypt(Uuid, Mac, plain);
        // Whitespace and extra padding characters are skipped by the decoder and leave every byte
        // in place; a replaced character removes one sextet and shifts everything after it, so the
        // tag check fails.
        if (inserted == "*")
            text[40000] = '*'; // replaces a character: every later byte shifts
        else
            text.insert(40000, inserted);
        LogCapture log;
        // A failed check yields an empty result together with exactly one authentication warning;
        // a successful one logs no warning.
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, text) == (decrypts ? plain : QByteArray()));
        QCOMPARE(
            log.count(QtWarningMsg, QStringLiteral("Decryption authentication failed")), decrypts ? 0 : 1);
    }

    // Each thread keeps the keys of the device it last worked for: forms made on one thread open
    // on another, and a thread that alternates between devices never uses the other's keys.
    void devicesAlternatingAcrossThreads()
    {
        const QStringList macs { QStringLiteral("b8:27:eb:00:00:01"), QStringLiteral("b8:27:eb:00:00:02") };
        // 4 threads with 40 forms each give 160 slots; each thread writes only its own range, so
        // no locking is needed.
        std::vector<QByteArray> sealed(4 * 40);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &sealed, &macs] {
                for (int i = 0; i < 40; ++i) {
                    // The device alternates with every form, so each thread switches keys between
                    // consecutive calls.
                    const QByteArray plain = QByteArray::number(t * 100 + i).repeated(50 + i);
                    sealed[size_t(t * 40 + i)] = Cipher::data_double_encrypt(Uuid, macs.at(i % 2), plain);
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        LogCapture log;
        for (int t = 0; t < 4; ++t) {
            for (int i = 0; i < 40; ++i) {
                const QByteArray plain = QByteArray::number(t * 100 + i).repeated(50 + i);
                const QByteArray &form = sealed[size_t(t * 40 + i)];
                QVERIFY(Cipher::data_double_decrypt(Uuid, macs.at(i % 2), form) == plain);
                QVERIFY(Cipher::data_double_decrypt(Uuid, macs.at(1 - i % 2), form).isEmpty());
            }
        }
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Decryption authentication failed")), 160);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("plain");
        // Stored forms of 49, 50 and 51 bytes: Base64 with two, one and no padding characters.
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("two bytes") << QByteArray("xy");
        QTest::newRow("three bytes") << QByteArray("xyz");
        // Embedded zero bytes are kept because the length is given explicitly.
        QTest::newRow("zero bytes inside") << QByteArray("a\0b\0\0c", 6);
        QTest::newRow("block and a half") << QByteArray(24, 'q');
        QTest::newRow("json") << QByteArray(R"({"users":[{"name":"Ann","pin":"9911"}]})");
    }

    void roundTrips()
    {
        QFETCH(QByteArray, plain);
        LogCapture log;
        const QByteArray first = Cipher::data_double_encrypt(Uuid, Mac, plain);
        const QByteArray second = Cipher::data_double_encrypt(Uuid, Mac, plain);
        // The IV is drawn anew for each call, so two sealings of the same text differ.
        QVERIFY(first != second); // a fresh IV every time
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, first), plain);
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, second), plain);
        const QByteArray raw = Cipher::data_double_encrypt(Uuid, Mac, plain, true);
        QCOMPARE(raw.size(), 48 + plain.size());
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, raw, true), plain);
        // A successful round trip logs nothing, whether through Base64 or raw.
        QVERIFY(log.messages().isEmpty());
    }

    void emptyInputIsSilent()
    {
        LogCapture log;
        // Empty plaintext yields an empty form, and empty input to decryption yields empty output,
        // both without any log message.
        QVERIFY(Cipher::data_double_encrypt(Uuid, Mac, QByteArray()).isEmpty());
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, QByteArray()).isEmpty());
        QVERIFY(log.messages().isEmpty());
    }

    void base64WithLineBreakStillDecrypts()
    {
        QByteArray sealed = Cipher::data_double_encrypt(Uuid, Mac, "care data");
        // A newline inside and a CRLF at the end are skipped by the Base64 decoder, so the form
        // still decrypts.
        sealed.insert(20, "\n");
        sealed.append("\r\n");
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, sealed), QByteArray("care data"));
        // A space is skipped too, together with the newline.
        sealed.insert(8, "\n ");
        QCOMPARE(Cipher::data_double_decrypt(Uuid, Mac, sealed), QByteArray("care data"));
    }

    void foreignCharacterInsideBase64Fails()
    {
        QByteArray sealed = Cipher::data_double_encrypt(Uuid, Mac, "care data");
        sealed[10] = '*'; // skipped by the decoder: every later byte shifts
        LogCapture log;
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, sealed).isEmpty());
        // Exactly one authentication warning is expected.
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Decryption authentication failed")), 1);
    }

    void keyInputs_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("sameKey");
        // Whitespace at the outer ends of uuid-plus-mac does not change the key; whitespace
        // between the two parts does, so the key comes from the joined string, not from each part
        // trimmed on its own.
        QTest::newRow("space before the uuid") << QStringLiteral(" ") + Uuid << Mac << true;
        QTest::newRow("space after the mac") << Uuid << Mac + QStringLiteral("\n") << true;
        QTest::newRow("space between") << Uuid + QStringLiteral(" ") << Mac << false;
        QTest::newRow("other mac") << Uuid << "b8:27:eb:12:34:57" << false;
        // A shortened uuid must give a different key.
        QTest::newRow("other uuid") << "6f1c2a9e" << Mac << false;
    }

    void keyInputs()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, mac);
        QFETCH(bool, sameKey);
        LogCapture log;
        const QByteArray sealed = Cipher::data_double_encrypt(Uuid, Mac, "pin file");
        QCOMPARE(
            Cipher::data_double_decrypt(uuid, mac, sealed), sameKey ? QByteArray("pin file") : QByteArray());
        QCOMPARE(
            log.count(QtWarningMsg, QStringLiteral("Decryption authentication failed")), sameKey ? 0 : 1);
    }

    void tamperedFormsFail_data()
    {
        QTest::addColumn<int>("position"); // byte changed in the raw form; -1: cut the last byte
        QTest::addColumn<int>("keep"); // bytes kept from the start; 0 keeps all
        QTest::newRow("tag first") << 0 << 0;
        QTest::newRow("tag last") << 31 << 0;
        QTest::newRow("iv first") << 32 << 0;
        QTest::newRow("iv last") << 47 << 0;
        QTest::newRow("ciphertext first") << 48 << 0;
        // 48 + 99 = 147 is the last of the 148 bytes, the final ciphertext byte.
        QTest::newRow("ciphertext last") << 48 + 99 << 0;
        // Keeping 147 of 148 bytes cuts only the last ciphertext byte; keeping 20 leaves less than
        // a tag, and keeping 48 leaves a tag and IV with no ciphertext.
        QTest::newRow("truncated") << -1 << 147;
        QTest::newRow("shorter than a tag") << -1 << 20;
        QTest::newRow("tag and iv only") << -1 << 48;
    }

    void tamperedFormsFail()
    {
        QFETCH(int, position);
        QFETCH(int, keep);
        // 100 bytes of plaintext plus 48 of tag and IV give 148 bytes.
        QByteArray raw = Cipher::data_double_encrypt(Uuid, Mac, QByteArray(100, 'r'), true);
        QCOMPARE(raw.size(), 148);
        if (position >= 0)
            raw[position] = char(raw.at(position) ^ 0x01);
        if (keep > 0)
            raw.truncate(keep);
        LogCapture log;
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, raw, true).isEmpty());
        // Both the raw and the Base64 path must refuse, each with one authentication warning and
        // no other message, hence 2 and 2.
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, raw.toBase64()).isEmpty());
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Decryption authentication failed")), 2);
        QCOMPARE(log.messages().size(), 2);
    }

    // Everything that encryption produces can be decrypted again.
    void sizeLimits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<bool>("accepted");
        // 3455952 + 48 = 3456000 raw bytes, whose Base64 is 3456000 / 3 * 4 = 4608000 characters,
        // exactly the limit; one more plaintext byte makes 3456001 raw bytes, which encode to
        // 4608004 characters.
        QTest::newRow("base64 form of exactly 4608000") << 3455952 << false << true;
        QTest::newRow("one byte more") << 3455953 << false << false;
        QTest::newRow("old plaintext limit") << 4608000 << false << false;
        // The raw form adds only the 48 bytes of tag and IV: 4607952 + 48 = 4608000.
        QTest::newRow("raw form of exactly 4608000") << 4607952 << true << true;
        QTest::newRow("raw, one byte more") << 4607953 << true << false;
    }

    void sizeLimits()
    {
        QFETCH(int, length);
        QFETCH(bool, raw);
        QFETCH(bool, accepted);
        const QByteArray plain(length, 'j');
        LogCapture log;
        const QByteArray sealed = Cipher::data_double_encrypt(Uuid, Mac, plain, raw);
        // A refused input gives an empty form and one critical message with the requested length
        // and the limit.
        if (!accepted) {
            QVERIFY(sealed.isEmpty());
            QCOMPARE(log.count(QtCriticalMsg,
                         QStringLiteral(
                             "requesting encryption for data with length=%1, max length allowed=4.608e+06")
                             .arg(length)),
                1);
            return;
        }
        // Both accepted rows land exactly on the limit, and decryption must take that size back.
        QCOMPARE(sealed.size(), 4608000);
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, sealed, raw) == plain);
        QVERIFY(log.messages().isEmpty());
    }

    void decryptionRefusesLongInput()
    {
        LogCapture log;
        // Decryption applies the same limit to its input: 4608001 characters are refused before
        // any decoding.
        QVERIFY(Cipher::data_double_decrypt(Uuid, Mac, QByteArray(4608001, 'A')).isEmpty());
        QCOMPARE(log.count(QtCriticalMsg,
                     QStringLiteral("requesting decryption for data with length=4608001, max length "
                                    "allowed=4.608e+06")),
            1);
    }

    void evpFailureIsReported()
    {
        LogCapture log;
        unsigned char byte = 0;
        // A negative length makes the routine fail; it returns -1 and reports that at info level.
        QCOMPARE(aes_sha256_ctr::encrypt(&byte, -1, &byte, &byte, &byte), -1);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("encrypt/decrypt error")), 1);
    }

    void parallelUse()
    {
        std::vector<std::thread> threads;
        std::vector<int> failures(4, 0);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &failures] {
                for (int i = 0; i < 50; ++i) {
                    const QByteArray plain = QByteArray::number(t * 1000 + i).repeated(100);
                    // Each thread uses its own mac, so the threads seal under different device
                    // keys at the same time.
                    const QString mac = QString::number(t);
                    if (Cipher::data_double_decrypt(Uuid, mac, Cipher::data_double_encrypt(Uuid, mac, plain))
                        != plain)
                        ++failures[size_t(t)];
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        // Failures are counted per thread, so a mismatch shows which thread failed.
        QCOMPARE(failures, std::vector<int>(4, 0));
    }
};

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
