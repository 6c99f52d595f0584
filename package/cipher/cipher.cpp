#include "cipher.h"

#include "aes_sha256_ctr.h"
#include "cipherlabels.h"
#include "sha256.h"

#include <QDebug>
#include <QRandomGenerator>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <cstring>
#include <iterator>

static_assert(sizeof(VARDEON_CIPHER_AUTH_LABEL) - 1 == 14, "the authentication label has 14 characters");
static_assert(sizeof(VARDEON_CIPHER_ENC_LABEL) - 1 == 10, "the encryption label has 10 characters");

namespace {

QString limitText()
{
    return QString::number(double(Cipher::MaxEncodedLength), 'g', 6);
}

// Every pair of Base64 characters, indexed by the 12 bits they stand for.
using CharPair = std::array<char, 2>;
const std::array<CharPair, 4096> &base64Pairs()
{
    static const std::array<CharPair, 4096> pairs = [] {
        std::array<CharPair, 4096> table {};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = { Cipher::b[i >> 6], Cipher::b[i & 63] };
        return table;
    }();
    return pairs;
}

// Base64 (RFC 4648, padded) of n bytes into out, which holds 4 * ceil(n / 3) characters.
// Files of several megabytes go through here on every save, hence the table of pairs.
void encodeBase64(const unsigned char *in, size_t n, char *out)
{
    const char *alphabet = Cipher::b;
    const CharPair *pairs = base64Pairs().data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(out, pairs[v >> 12].data(), 2);
        std::memcpy(out + 2, pairs[v & 0xfff].data(), 2);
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

const std::array<signed char, 256> &base64Values()
{
    static const std::array<signed char, 256> values = [] {
        std::array<signed char, 256> table;
        table.fill(-1);
        for (int i = 0; i < 64; ++i)
            table[size_t(static_cast<unsigned char>(Cipher::b[i]))] = static_cast<signed char>(i);
        return table;
    }();
    return values;
}

// The value of each character in each place of a group of four, shifted to where its six bits
// go in the group's 24; ShiftedBad for a character outside the alphabet.
constexpr quint32 ShiftedBad = 0x80000000u;
using ShiftedTables = std::array<std::array<quint32, 256>, 4>;
const ShiftedTables &base64Shifted()
{
    static const ShiftedTables tables = [] {
        ShiftedTables result;
        for (size_t place = 0; place < 4; ++place) {
            for (size_t c = 0; c < 256; ++c) {
                const int value = base64Values()[c];
                result[place][c] = value < 0 ? ShiftedBad : quint32(value) << (18 - 6 * place);
            }
        }
        return result;
    }();
    return tables;
}

// The number of "=" that end length characters of Base64 text (0, 1 or 2).
int base64Padding(const unsigned char *in, int length)
{
    return length == 0 ? 0 : (in[length - 1] == '=') + (length > 1 && in[length - 2] == '=');
}

// Decodes length characters (a multiple of 4) in the form that encodeBase64 writes: alphabet
// only, "=" only as the final padding, and that only when last is set. Returns the number of
// bytes written to out, or -1 when any other character was met.
int decodeBase64(const unsigned char *in, int length, unsigned char *out, bool last)
{
    const signed char *values = base64Values().data();
    const int padding = last ? base64Padding(in, length) : 0;
    const int full = padding ? length - 4 : length;
    unsigned char *const begin = out;
    int bad = 0;
    int i = 0;
    const auto &shifted = base64Shifted();
    quint32 badGroups = 0;
    for (; i < full; i += 4, out += 3) {
        const quint32 v
            = shifted[0][in[i]] | shifted[1][in[i + 1]] | shifted[2][in[i + 2]] | shifted[3][in[i + 3]];
        badGroups |= v;
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
    }
    if (badGroups & ShiftedBad)
        return -1;
    if (padding) {
        const int a = values[in[i]], b = values[in[i + 1]], c = padding == 1 ? values[in[i + 2]] : 0;
        bad |= a | b | c;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6;
        *out++ = static_cast<unsigned char>(v >> 16);
        if (padding == 1)
            *out++ = static_cast<unsigned char>(v >> 8);
    }
    // A negative table value (a character outside the alphabet) sets the sign bit.
    return bad < 0 ? -1 : int(out - begin);
}

QByteArray hmac(const QByteArray &key, const char *data, int length)
{
    QByteArray mac(SHA256_HASH_SIZE, Qt::Uninitialized);
    if (hmac_sha256(key.constData(), size_t(key.size()), data, size_t(length), mac.data(), size_t(mac.size()))
        != SHA256_HASH_SIZE)
        return QByteArray();
    return mac;
}

// Bytes handled per step when a message goes through AES, HMAC and Base64 in one pass: a
// multiple of 3 (whole Base64 groups) and of 16 (whole AES blocks) that stays in the cache.
constexpr int StepBytes = 12 * 1024;
constexpr int StepChars = StepBytes / 3 * 4;
// The tag and IV make 48 bytes, exactly 64 Base64 characters: the ciphertext's characters
// start right after them.
constexpr int HeaderChars = Cipher::HeaderLength / 3 * 4;

EVP_MAC *hmacAlgorithm()
{
    // Fetched once; OpenSSL's algorithm objects may be shared by every thread.
    static EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// One thread's keys for the device it last worked for: the keys of a (uuid, mac) pair are
// derived once, not on every call, and an HMAC context keyed with the authentication key is
// only re-initialised for each message. Each thread has its own, so no call waits for another.
class ThreadKeys
{
public:
    ~ThreadKeys()
    {
        EVP_MAC_CTX_free(m_tag);
        OPENSSL_cleanse(m_encryptionKey, sizeof m_encryptionKey);
    }

    // Makes the keys of (uuid, mac) current; false when OpenSSL failed.
    bool select(const QString &uuid, const QString &mac)
    {
        if (m_valid && uuid == m_uuid && mac == m_mac)
            return true;
        m_valid = false;
        const QByteArray deviceKey = CipherInternal::deviceKey(uuid, mac);
        QByteArray authKey = CipherInternal::deriveKey(deviceKey, CipherInternal::authenticationLabel());
        QByteArray encKey = CipherInternal::deriveKey(deviceKey, CipherInternal::encryptionLabel());
        if (!m_tag && hmacAlgorithm())
            m_tag = EVP_MAC_CTX_new(hmacAlgorithm());
        char digestName[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end(),
        };
        const bool ok = authKey.size() == 32 && encKey.size() == 32 && m_tag
            && EVP_MAC_init(m_tag, reinterpret_cast<const unsigned char *>(authKey.constData()),
                   size_t(authKey.size()), params)
                == 1;
        if (ok) {
            std::memcpy(m_encryptionKey, encKey.constData(), sizeof m_encryptionKey);
            m_uuid = uuid;
            m_mac = mac;
            m_valid = true;
        }
        OPENSSL_cleanse(authKey.data(), size_t(authKey.size()));
        OPENSSL_cleanse(encKey.data(), size_t(encKey.size()));
        return ok;
    }

    const unsigned char *encryptionKey() const { return m_encryptionKey; }

    // The HMAC context under the current authentication key, ready for a new message.
    EVP_MAC_CTX *startTag()
    {
        if (EVP_MAC_init(m_tag, nullptr, 0, nullptr) == 1)
            return m_tag;
        m_valid = false;
        return nullptr;
    }

private:
    QString m_uuid;
    QString m_mac;
    bool m_valid = false;
    unsigned char m_encryptionKey[32] = {};
    EVP_MAC_CTX *m_tag = nullptr;
};

thread_local ThreadKeys threadKeys;

bool finishTag(EVP_MAC_CTX *tag, unsigned char *out)
{
    size_t length = 0;
    return EVP_MAC_final(tag, out, &length, Cipher::TagLength) == 1 && length == size_t(Cipher::TagLength);
}

// The 16 random IV bytes, made as openssl_random_pseudo_bytes makes its first 16.
void drawRandomBlock(unsigned char *out)
{
    quint32 values[16];
    QRandomGenerator::system()->generate(std::begin(values), std::end(values));
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<unsigned char>((quint64(values[i]) * 255u) >> 32);
}

// The encrypted form of plaintext under the current thread keys (see cipher.h), in one pass:
// each step is encrypted, added to the tag and written as Base64 while it is in the cache.
QByteArray seal(const QByteArray &plaintext, bool raw)
{
    const int length = plaintext.size();
    unsigned char header[Cipher::HeaderLength];
    unsigned char *const iv = header + Cipher::TagLength;
    drawRandomBlock(iv);
    EVP_CIPHER_CTX *aes = aes_sha256_ctr::start(threadKeys.encryptionKey(), iv);
    EVP_MAC_CTX *tag = aes ? threadKeys.startTag() : nullptr;
    if (!tag || EVP_MAC_update(tag, iv, Cipher::IvLength) != 1)
        return QByteArray();
    const auto *in = reinterpret_cast<const unsigned char *>(plaintext.constData());
    if (raw) {
        QByteArray sealed(Cipher::HeaderLength + length, Qt::Uninitialized);
        auto *out = reinterpret_cast<unsigned char *>(sealed.data());
        int written = 0;
        if (EVP_CipherUpdate(aes, out + Cipher::HeaderLength, &written, in, length) != 1 || written != length
            || EVP_MAC_update(tag, out + Cipher::HeaderLength, size_t(length)) != 1
            || !finishTag(tag, header))
            return QByteArray();
        sealed.replace(0, Cipher::HeaderLength, reinterpret_cast<const char *>(header), Cipher::HeaderLength);
        return sealed;
    }
    QByteArray text(int((size_t(Cipher::HeaderLength) + size_t(length) + 2) / 3 * 4), Qt::Uninitialized);
    char *chars = text.data() + HeaderChars;
    unsigned char step[StepBytes];
    for (int done = 0; done < length; done += StepBytes, chars += StepChars) {
        const int n = qMin(StepBytes, length - done);
        int written = 0;
        if (EVP_CipherUpdate(aes, step, &written, in + done, n) != 1 || written != n
            || EVP_MAC_update(tag, step, size_t(n)) != 1)
            return QByteArray();
        encodeBase64(step, size_t(n), chars);
    }
    if (!finishTag(tag, header))
        return QByteArray();
    encodeBase64(header, sizeof header, text.data());
    return text;
}

void reportAuthenticationFailure()
{
    qWarning() << "Decryption authentication failed";
}

// Checks the tag of the raw encrypted form and decrypts it under the current thread keys.
QByteArray openRaw(const QByteArray &sealed)
{
    const int size = sealed.size();
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    EVP_MAC_CTX *tag = threadKeys.startTag();
    unsigned char expected[Cipher::TagLength];
    if (!tag
        || EVP_MAC_update(tag, in + qMin(size, Cipher::TagLength), size_t(qMax(0, size - Cipher::TagLength)))
            != 1
        || !finishTag(tag, expected))
        return QByteArray();
    // CRYPTO_memcmp takes the same time wherever the tags differ.
    if (size < Cipher::HeaderLength || CRYPTO_memcmp(in, expected, sizeof expected) != 0) {
        reportAuthenticationFailure();
        return QByteArray();
    }
    const int cipherLength = size - Cipher::HeaderLength;
    QByteArray plain(cipherLength, Qt::Uninitialized);
    if (cipherLength == 0)
        return plain;
    const int written = aes_sha256_ctr::decrypt(in + Cipher::HeaderLength, cipherLength,
        threadKeys.encryptionKey(), in + Cipher::TagLength, reinterpret_cast<unsigned char *>(plain.data()));
    return written == cipherLength ? plain : QByteArray();
}

// The plaintext of Base64 text in the form that seal writes, in one pass: each step is decoded
// straight into the result, added to the tag and decrypted in place while it is in the cache.
// Sets plainForm to false, and returns nothing, for text in any other form.
QByteArray openBase64(const QByteArray &text, bool &plainForm)
{
    plainForm = false;
    const int length = text.size();
    if (length % 4 != 0 || length < HeaderChars)
        return QByteArray();
    const auto *in = reinterpret_cast<const unsigned char *>(text.constData());
    unsigned char header[Cipher::HeaderLength];
    if (decodeBase64(in, HeaderChars, header, false) != Cipher::HeaderLength)
        return QByteArray();
    const unsigned char *iv = header + Cipher::TagLength;
    const int bodyChars = length - HeaderChars;
    QByteArray plain(bodyChars / 4 * 3 - base64Padding(in + HeaderChars, bodyChars), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    EVP_CIPHER_CTX *aes = aes_sha256_ctr::start(threadKeys.encryptionKey(), iv);
    EVP_MAC_CTX *tag = aes ? threadKeys.startTag() : nullptr;
    plainForm = true;
    if (!tag || EVP_MAC_update(tag, iv, Cipher::IvLength) != 1)
        return QByteArray();
    for (int done = 0; done < bodyChars; done += StepChars) {
        const int chars = qMin(StepChars, bodyChars - done);
        const int n = decodeBase64(in + HeaderChars + done, chars, out, done + chars == bodyChars);
        if (n < 0) {
            plainForm = false;
            return QByteArray();
        }
        int written = 0;
        if (EVP_MAC_update(tag, out, size_t(n)) != 1 || EVP_CipherUpdate(aes, out, &written, out, n) != 1
            || written != n)
            return QByteArray();
        out += n;
    }
    unsigned char expected[Cipher::TagLength];
    if (!finishTag(tag, expected))
        return QByteArray();
    // CRYPTO_memcmp takes the same time wherever the tags differ.
    if (CRYPTO_memcmp(header, expected, sizeof expected) != 0) {
        reportAuthenticationFailure();
        return QByteArray();
    }
    return plain;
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
    if (!threadKeys.select(uuid, mac_add))
        return QByteArray();
    return seal(decodedText, raw_return);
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
    if (!threadKeys.select(uuid, mac_add))
        return QByteArray();
    if (raw_input)
        return openRaw(base64EncodedText);
    bool plainForm = false;
    const QByteArray plain = openBase64(base64EncodedText, plainForm);
    // Qt's decoder skips characters outside the alphabet, so a line break does no harm.
    return plainForm ? plain : openRaw(QByteArray::fromBase64(base64EncodedText));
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
    drawRandomBlock(reinterpret_cast<unsigned char *>(bytes.data()));
    QRandomGenerator *system = QRandomGenerator::system();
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
