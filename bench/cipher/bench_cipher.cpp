// Cost of the local-file cipher against the bare cryptography it is built on.
//
// For JSON documents of 64 B, 1 KiB, 16 KiB, 1 MiB and 3 MiB, measures in interleaved pairs:
//   baseline: the strongest raw OpenSSL form of the same work: one AES-256-CTR pass and one
//             HMAC-SHA256 pass over the bytes, with the algorithms fetched once and both
//             contexts made once and only re-initialised for each message;
//   encrypt:  Cipher::data_double_encrypt (keys, IV, AES, HMAC, Base64, copies);
//   decrypt:  Cipher::data_double_decrypt (Base64, keys, HMAC check, AES, copies).
// Each encryption or decryption makes one AES and one HMAC pass, so each is set against one
// baseline pass. Every half of a pair repeats its work until it has handled about 1 MiB, so a
// 64-byte call is timed over many calls. Target: at most 2.0x at every size. Each line gives the
// median of the pairs' ratios and all the pairs (the spread).
//
// Run on one core for steady figures: taskset -c 2 build/bench/cipher/bench_cipher

#include "cipher.h"
#include "pairedratio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <cstdio>
#include <functional>

namespace {

const QString Uuid = QStringLiteral("6f1c2a9e-3b7d-4e21-9c55-0d8e7a4b1f30");
const QString Mac = QStringLiteral("b8:27:eb:12:34:56");

QByteArray jsonOfSize(int bytes)
{
    QJsonArray residents;
    QByteArray json;
    for (int i = 0; json.size() < bytes; ++i) {
        residents.append(QJsonObject {
            { QStringLiteral("patient_code"), QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')) },
            { QStringLiteral("name"), QStringLiteral("Resident %1").arg(i) },
            { QStringLiteral("unit"), QStringLiteral("North Wing") },
            { QStringLiteral("dob"), QStringLiteral("01/02/1940") },
            { QStringLiteral("ink"),
                QStringLiteral("%1,%2;%3,%4;").arg(i).arg(i * 3).arg(i * 5).arg(i * 7) } });
        if (i % 256 == 0)
            json = QJsonDocument(residents).toJson(QJsonDocument::Compact);
    }
    return QJsonDocument(residents).toJson(QJsonDocument::Compact).left(bytes);
}

// AES-256-CTR then HMAC-SHA256 over IV and ciphertext, with everything OpenSSL lets one prepare
// in advance prepared once.
class RawBaseline
{
public:
    RawBaseline()
    {
        m_aes = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
        m_hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        m_aesContext = EVP_CIPHER_CTX_new();
        m_macContext = EVP_MAC_CTX_new(m_hmac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = { OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end() };
        EVP_CipherInit_ex2(m_aesContext, m_aes, m_key, m_iv, 1, nullptr);
        EVP_MAC_init(m_macContext, m_key, sizeof m_key, params);
    }
    ~RawBaseline()
    {
        EVP_MAC_CTX_free(m_macContext);
        EVP_CIPHER_CTX_free(m_aesContext);
        EVP_MAC_free(m_hmac);
        EVP_CIPHER_free(m_aes);
    }

    void pass(const QByteArray &data, QByteArray &out)
    {
        int written = 0;
        EVP_CipherInit_ex2(m_aesContext, nullptr, m_key, m_iv, 1, nullptr);
        EVP_CipherUpdate(m_aesContext, reinterpret_cast<unsigned char *>(out.data()), &written,
            reinterpret_cast<const unsigned char *>(data.constData()), data.size());
        unsigned char tag[32];
        size_t tagLength = 0;
        EVP_MAC_init(m_macContext, nullptr, 0, nullptr);
        EVP_MAC_update(m_macContext, m_iv, sizeof m_iv);
        EVP_MAC_update(
            m_macContext, reinterpret_cast<const unsigned char *>(out.constData()), size_t(written));
        EVP_MAC_final(m_macContext, tag, &tagLength, sizeof tag);
        out[0] = char(out[0] ^ tag[0]); // keep the result alive
    }

private:
    const unsigned char m_key[32] = { 1, 2, 3 };
    const unsigned char m_iv[16] = { 4, 5, 6 };
    EVP_CIPHER *m_aes = nullptr;
    EVP_MAC *m_hmac = nullptr;
    EVP_CIPHER_CTX *m_aesContext = nullptr;
    EVP_MAC_CTX *m_macContext = nullptr;
};

// Microseconds per call of work, repeated calls times.
std::function<double()> perCall(int calls, std::function<void()> work)
{
    return [calls, work] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            work();
        return double(timer.nsecsElapsed()) / 1e3 / calls;
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pairs = 11;
    const double target = 2.0;
    bool withinTarget = true;
    RawBaseline raw;
    for (const int size : { 64, 1024, 16 * 1024, 1024 * 1024, 3 * 1024 * 1024 }) {
        const QByteArray json = jsonOfSize(size);
        QByteArray scratch(json.size(), Qt::Uninitialized);
        QByteArray sealed = Cipher::data_double_encrypt(Uuid, Mac, json);
        if (Cipher::data_double_decrypt(Uuid, Mac, sealed) != json) {
            std::fprintf(stderr, "round trip failed\n");
            return 1;
        }
        const int calls = qMax(1, 1024 * 1024 / size);
        const auto baseline = perCall(calls, [&] { raw.pass(json, scratch); });
        const auto encrypt = perCall(calls, [&] { sealed = Cipher::data_double_encrypt(Uuid, Mac, json); });
        QByteArray plain;
        const auto decrypt = perCall(calls, [&] { plain = Cipher::data_double_decrypt(Uuid, Mac, sealed); });
        baseline(); // warm up caches and OpenSSL's algorithm objects
        encrypt();
        decrypt();

        const QByteArray label = size >= 1024 * 1024 ? QByteArray::number(size / (1024 * 1024)) + " MiB"
            : size >= 1024                           ? QByteArray::number(size / 1024) + " KiB"
                                                     : QByteArray::number(size) + " B";
        const Bench::PairedRatio enc = Bench::measurePairs(pairs, baseline, encrypt);
        const Bench::PairedRatio dec = Bench::measurePairs(pairs, baseline, decrypt);
        withinTarget = enc.report(("encrypt " + label).constData(), "us/call", target) && withinTarget;
        withinTarget = dec.report(("decrypt " + label).constData(), "us/call", target) && withinTarget;
        withinTarget = withinTarget && plain == json;
    }
    std::printf("target: every size at most %.2fx of the raw baseline: %s\n", target,
        withinTarget ? "met" : "MISSED");
    return withinTarget ? 0 : 1;
}
