// Cost of the local-file cipher against the bare cryptography it is built on.
//
// For JSON documents of 1 MiB and 3 MiB, measures in one run:
//   baseline: one plain OpenSSL AES-256-CTR pass plus one HMAC-SHA256 pass over the bytes;
//   encrypt:  Cipher::data_double_encrypt (key derivation, IV, AES, HMAC, Base64, copies);
//   decrypt:  Cipher::data_double_decrypt (Base64, key derivation, HMAC check, AES, copies).
// Each encryption or decryption makes one AES and one HMAC pass, so each is compared with one
// baseline pass; the round trip (encrypt + decrypt) with two. Target: at most 2.0x. The last
// column, for the record, sets the whole round trip against a single baseline pass.
// Times are the median of several repetitions.

#include "cipher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

double medianMs(int repetitions, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One plain AES-256-CTR pass and one HMAC-SHA256 pass, nothing else.
void baselinePass(const QByteArray &data, QByteArray &out)
{
    static const unsigned char key[32] = { 1, 2, 3 };
    static const unsigned char iv[16] = { 4, 5, 6 };
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    int written = 0;
    EVP_EncryptInit_ex2(context, EVP_aes_256_ctr(), key, iv, nullptr);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written,
        reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    EVP_CIPHER_CTX_free(context);

    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX *macContext = EVP_MAC_CTX_new(mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[]
        = { OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end() };
    unsigned char tag[32];
    size_t tagLength = 0;
    EVP_MAC_init(macContext, key, sizeof key, params);
    EVP_MAC_update(macContext, reinterpret_cast<const unsigned char *>(out.constData()), size_t(out.size()));
    EVP_MAC_final(macContext, tag, &tagLength, sizeof tag);
    EVP_MAC_CTX_free(macContext);
    EVP_MAC_free(mac);
    out[0] = char(out[0] ^ tag[0]); // keep the result alive
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = 15;
    bool withinTarget = true;
    std::printf("%-6s %12s %12s %12s %10s %10s %12s %10s\n", "size", "baseline ms", "encrypt ms",
        "decrypt ms", "enc ratio", "dec ratio", "round trip", "vs 1 pass");
    for (const int mib : { 1, 3 }) {
        const QByteArray json = jsonOfSize(mib * 1024 * 1024);
        QByteArray scratch(json.size(), Qt::Uninitialized);
        QByteArray sealed = Cipher::data_double_encrypt(Uuid, Mac, json);
        if (Cipher::data_double_decrypt(Uuid, Mac, sealed) != json) {
            std::fprintf(stderr, "round trip failed\n");
            return 1;
        }
        // Warm up caches and OpenSSL's algorithm objects before measuring.
        baselinePass(json, scratch);

        const double baseline = medianMs(repetitions, [&] { baselinePass(json, scratch); });
        const double encrypt
            = medianMs(repetitions, [&] { sealed = Cipher::data_double_encrypt(Uuid, Mac, json); });
        QByteArray plain;
        const double decrypt
            = medianMs(repetitions, [&] { plain = Cipher::data_double_decrypt(Uuid, Mac, sealed); });
        const double encRatio = encrypt / baseline;
        const double decRatio = decrypt / baseline;
        const double roundTrip = (encrypt + decrypt) / (2 * baseline);
        std::printf("%3d MiB %12.3f %12.3f %12.3f %9.2fx %9.2fx %11.2fx %9.2fx\n", mib, baseline, encrypt,
            decrypt, encRatio, decRatio, roundTrip, (encrypt + decrypt) / baseline);
        withinTarget = withinTarget && roundTrip <= 2.0 && plain == json;
    }
    std::printf(
        "target: round trip at most 2.00x of two baseline passes: %s\n", withinTarget ? "met" : "MISSED");
    return 0;
}
