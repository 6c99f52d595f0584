#include "cipher.h"

#include "aes_sha256_ctr.h"
#include "cipherlabels.h"
#include "sha256.h"

#include <QDebug>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>

static_assert(sizeof(VARDEON_CIPHER_AUTH_LABEL) - 1 == 14, "the authentication label has 14 characters");
static_assert(sizeof(VARDEON_CIPHER_ENC_LABEL) - 1 == 10, "the encryption label has 10 characters");

namespace {

QString limitText()
{
    return QString::number(double(Cipher::MaxEncodedLength), 'g', 6);
}

// Base64 (RFC 4648, padded) of n bytes into out, which holds 4 * ceil(n / 3) characters.
// Files of several megabytes go through here twice per round trip, hence the plain loops.
void encodeBase64(const unsigned char *in, size_t n, char *out)
{
    const char *alphabet = Cipher::b;
    size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        out[0] = alphabet[v >> 18];
        out[1] = alphabet[(v >> 12) & 63];
        out[2] = alphabet[(v >> 6) & 63];
        out[3] = alphabet[v & 63];
    }
    if (i < n) {
        const bool two = n - i == 2;
        const unsigned v = unsigned(in[i]) << 16 | (two ? unsigned(in[i + 1]) << 8 : 0u);
        out[0] = alphabet[v >> 18];
        out[1] = alphabet[(v >> 12) & 63];
        out[2] = two ? alphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
}

QByteArray toBase64(const QByteArray &bytes)
{
    QByteArray text(int((size_t(bytes.size()) + 2) / 3 * 4), Qt::Uninitialized);
    encodeBase64(
        reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), text.data());
    return text;
}

// Decodes text in the form that encodeBase64 writes (alphabet only, length a multiple of 4,
// "=" only as the final padding). Anything else (line breaks, say) is left to Qt's decoder,
// which skips characters outside the alphabet.
QByteArray fromBase64(const QByteArray &text)
{
    static const auto values = [] {
        std::array<signed char, 256> table;
        table.fill(-1);
        for (int i = 0; i < 64; ++i)
            table[size_t(static_cast<unsigned char>(Cipher::b[i]))] = static_cast<signed char>(i);
        return table;
    }();
    const int length = text.size();
    if (length % 4 != 0)
        return QByteArray::fromBase64(text);
    const auto *in = reinterpret_cast<const unsigned char *>(text.constData());
    const int padding = length == 0 ? 0 : (in[length - 1] == '=') + (length > 1 && in[length - 2] == '=');
    QByteArray bytes(length / 4 * 3 - padding, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    const int full = padding ? length - 4 : length;
    int bad = 0;
    int i = 0;
    for (; i < full; i += 4, out += 3) {
        const int a = values[in[i]], b = values[in[i + 1]], c = values[in[i + 2]], d = values[in[i + 3]];
        bad |= a | b | c | d;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
    }
    if (padding) {
        const int a = values[in[i]], b = values[in[i + 1]], c = padding == 1 ? values[in[i + 2]] : 0;
        bad |= a | b | c;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6;
        out[0] = static_cast<unsigned char>(v >> 16);
        if (padding == 1)
            out[1] = static_cast<unsigned char>(v >> 8);
    }
    // A negative table value (a character outside the alphabet) sets the sign bit.
    return bad < 0 ? QByteArray::fromBase64(text) : bytes;
}

QByteArray hmac(const QByteArray &key, const char *data, int length)
{
    QByteArray mac(SHA256_HASH_SIZE, Qt::Uninitialized);
    if (hmac_sha256(key.constData(), size_t(key.size()), data, size_t(length), mac.data(), size_t(mac.size()))
        != SHA256_HASH_SIZE)
        return QByteArray();
    return mac;
}

} // namespace

namespace CipherInternal {

QByteArray deviceKey(const QString &uuid, const QString &mac)
{
    return Cipher::base64_encode(uuid + mac).toLatin1();
}

QByteArray deriveKey(const QByteArray &deviceKey, const QByteArray &label)
{
    return hmac(deviceKey, label.constData(), label.size());
}

QByteArray authenticationLabel()
{
    return QByteArrayLiteral(VARDEON_CIPHER_AUTH_LABEL);
}

QByteArray encryptionLabel()
{
    return QByteArrayLiteral(VARDEON_CIPHER_ENC_LABEL);
}

QByteArray sealRaw(const QByteArray &plaintext, const QByteArray &encryptionKey,
    const QByteArray &authenticationKey, const QByteArray &iv)
{
    if (encryptionKey.size() != 32 || authenticationKey.size() != 32 || iv.size() != Cipher::IvLength)
        return QByteArray();
    // Encrypt straight into the result: tag | iv | ciphertext, no intermediate copies.
    QByteArray sealed(Cipher::HeaderLength + plaintext.size(), Qt::Uninitialized);
    sealed.replace(Cipher::TagLength, Cipher::IvLength, iv);
    auto *bytes = reinterpret_cast<unsigned char *>(sealed.data());
    const int written
        = aes_sha256_ctr::encrypt(reinterpret_cast<const unsigned char *>(plaintext.constData()),
            plaintext.size(), reinterpret_cast<const unsigned char *>(encryptionKey.constData()),
            bytes + Cipher::TagLength, bytes + Cipher::HeaderLength);
    if (written != plaintext.size())
        return QByteArray();
    if (hmac_sha256(authenticationKey.constData(), size_t(authenticationKey.size()),
            bytes + Cipher::TagLength, size_t(Cipher::IvLength + plaintext.size()), bytes, Cipher::TagLength)
        != size_t(Cipher::TagLength))
        return QByteArray();
    return sealed;
}

} // namespace CipherInternal

int Cipher::maxPlaintextLength(bool raw_return)
{
    if (raw_return)
        return MaxEncodedLength - HeaderLength;
    // Base64 turns every started group of 3 bytes into 4 characters.
    return (MaxEncodedLength / 4) * 3 - HeaderLength;
}

QByteArray Cipher::data_double_encrypt(
    const QString &uuid, const QString &mac_add, const QByteArray &decodedText, bool raw_return)
{
    if (decodedText.isEmpty())
        return QByteArray();
    if (decodedText.size() > maxPlaintextLength(raw_return)) {
        qCritical().noquote() << QStringLiteral(
            "requesting encryption for data with length=%1, max length allowed=%2")
                                     .arg(decodedText.size())
                                     .arg(limitText());
        return QByteArray();
    }
    const QByteArray deviceKey = CipherInternal::deviceKey(uuid, mac_add);
    const QByteArray authKey = CipherInternal::deriveKey(deviceKey, CipherInternal::authenticationLabel());
    const QByteArray encKey = CipherInternal::deriveKey(deviceKey, CipherInternal::encryptionLabel());
    const QByteArray sealed = CipherInternal::sealRaw(
        decodedText, encKey, authKey, openssl_random_pseudo_bytes(IvLength).left(IvLength));
    if (sealed.isEmpty())
        return QByteArray();
    return raw_return ? sealed : toBase64(sealed);
}

QByteArray Cipher::data_double_decrypt(
    const QString &uuid, const QString &mac_add, const QByteArray &base64EncodedText, bool raw_input)
{
    if (base64EncodedText.isEmpty())
        return QByteArray();
    if (base64EncodedText.size() > MaxEncodedLength) {
        qCritical().noquote() << QStringLiteral(
            "requesting decryption for data with length=%1, max length allowed=%2")
                                     .arg(base64EncodedText.size())
                                     .arg(limitText());
        return QByteArray();
    }
    // Qt's decoder skips characters outside the alphabet, so a line break does no harm.
    const QByteArray sealed = raw_input ? base64EncodedText : fromBase64(base64EncodedText);
    const QByteArray deviceKey = CipherInternal::deviceKey(uuid, mac_add);
    const QByteArray authKey = CipherInternal::deriveKey(deviceKey, CipherInternal::authenticationLabel());
    const QByteArray encKey = CipherInternal::deriveKey(deviceKey, CipherInternal::encryptionLabel());

    const QByteArray tag = sealed.left(TagLength);
    const int restLength = qMax(0, sealed.size() - TagLength);
    const QByteArray expected
        = hmac(authKey, sealed.constData() + qMin(sealed.size(), TagLength), restLength);
    if (expected.isEmpty() || !hashEquals(tag, expected) || restLength < IvLength) {
        qWarning() << "Decryption authentication failed";
        return QByteArray();
    }
    const int cipherLength = restLength - IvLength;
    QByteArray plain(cipherLength, Qt::Uninitialized);
    if (cipherLength == 0)
        return plain;
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    const int written = aes_sha256_ctr::decrypt(in + HeaderLength, cipherLength,
        reinterpret_cast<const unsigned char *>(encKey.constData()), in + TagLength,
        reinterpret_cast<unsigned char *>(plain.data()));
    if (written != cipherLength)
        return QByteArray();
    return plain;
}

QByteArray Cipher::cipher_md5_encrypt(const QString &decryptedData)
{
    static EVP_MD *md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const QByteArray data = decryptedData.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md5 || EVP_Digest(data.constData(), size_t(data.size()), digest, &length, md5, nullptr) != 1) {
        aes_sha256_ctr::handleErrors();
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QString Cipher::base64_encode(const QString &str)
{
    return QString::fromLatin1(str.trimmed().toUtf8().toBase64());
}

std::string Cipher::bin2hex(const std::string &s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0f]);
    }
    return out;
}

std::string Cipher::hex2bin(const std::string &s)
{
    if (s.size() % 2 != 0)
        return std::string();
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int high = nibble(s[i]);
        const int low = nibble(s[i + 1]);
        if (high < 0 || low < 0)
            return std::string();
        out.push_back(char((high << 4) | low));
    }
    return out;
}

std::string Cipher::hmac_sha256_interface(const std::string &data, const std::string &key)
{
    unsigned char mac[SHA256_HASH_SIZE];
    if (hmac_sha256(key.data(), key.size(), data.data(), data.size(), mac, sizeof mac) != sizeof mac)
        return std::string();
    return std::string(reinterpret_cast<const char *>(mac), sizeof mac);
}

QByteArray Cipher::openssl_random_pseudo_bytes(int length)
{
    QByteArray bytes(qMax(length, 16), Qt::Uninitialized);
    QRandomGenerator *system = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i)
        bytes[i] = char((quint64(system->generate()) * 255u) >> 32);
    if (bytes.size() > 16)
        system->generate(reinterpret_cast<quint32 *>(bytes.data() + 16),
            reinterpret_cast<quint32 *>(bytes.data() + 16) + (bytes.size() - 16) / 4);
    // A length that is not a multiple of 4: the last bytes one by one.
    for (int i = 16 + ((bytes.size() - 16) / 4) * 4; i < bytes.size(); ++i)
        bytes[i] = char(system->generate() & 0xff);
    return bytes;
}

std::string Cipher::base64_encode(const std::string &in)
{
    std::string out((in.size() + 2) / 3 * 4, '\0');
    encodeBase64(reinterpret_cast<const unsigned char *>(in.data()), in.size(), out.data());
    return out;
}

std::string Cipher::base64_decode(const std::string &in)
{
    std::string out;
    out.reserve(in.size() / 4 * 3);
    unsigned value = 0;
    int bits = -8;
    for (char c : in) {
        const char *found = c ? std::strchr(b, c) : nullptr;
        if (!found)
            break;
        value = (value << 6) | unsigned(found - b);
        bits += 6;
        if (bits >= 0) {
            out.push_back(char((value >> bits) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

bool Cipher::hashEquals(const QByteArray &a, const QByteArray &b)
{
    // Compare MACs under a fresh random key: the time taken tells nothing about where the
    // original inputs differ.
    const QByteArray key = openssl_random_pseudo_bytes(32);
    const QByteArray macA = hmac(key, a.constData(), a.size());
    const QByteArray macB = hmac(key, b.constData(), b.size());
    return !macA.isEmpty() && macA.size() == macB.size()
        && CRYPTO_memcmp(macA.constData(), macB.constData(), size_t(macA.size())) == 0;
}
