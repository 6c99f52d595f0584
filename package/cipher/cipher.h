#pragma once

// The local-file cipher: encrypt-then-MAC under a key bound to the device.
//
// Encrypted form (Base64 of it, or the raw bytes on request):
//   tag (32 bytes)  HMAC-SHA256 under the authentication key over IV + ciphertext
//   IV  (16 bytes)  initial counter block of AES-256-CTR, fresh for every encryption
//   ciphertext      AES-256-CTR of the plaintext under the encryption key (same length)
//
// Keys are derived from the device's UUID and Wi-Fi MAC texts:
//   device key     = ASCII of Base64(UTF-8(trimmed(uuid + mac)))
//   authentication = HMAC-SHA256(device key, VARDEON_CIPHER_AUTH_LABEL)
//   encryption     = HMAC-SHA256(device key, VARDEON_CIPHER_ENC_LABEL)
// The two labels are build constants (cipherlabels.h), the same for both programs.
//
// Each thread keeps the keys of the (uuid, mac) pair it last used and its own OpenSSL contexts,
// so repeated calls do not derive keys or build contexts again; every call may run on any
// thread, and no call waits for another.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <string>

class Cipher : public QObject
{
    Q_OBJECT

public:
    // The Base64 alphabet of RFC 4648, used by the byte-string Base64 routines.
    static constexpr char b[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // The largest input of data_double_decrypt (Base64 text, or raw bytes with raw_input).
    // Encryption refuses any plaintext whose encrypted form would be longer, so everything it
    // produces can be read back.
    static constexpr int MaxEncodedLength = 4608000;
    static constexpr int TagLength = 32;
    static constexpr int IvLength = 16;
    static constexpr int HeaderLength = TagLength + IvLength;

    // The largest plaintext whose encrypted form fits MaxEncodedLength.
    static int maxPlaintextLength(bool raw_return);

public slots:
    // The encrypted form of decodedText; empty for empty input, a refused size or an OpenSSL
    // failure.
    static QByteArray data_double_encrypt(
        const QString &uuid, const QString &mac_add, const QByteArray &decodedText, bool raw_return = false);
    // The plaintext; empty for empty or too long input and for anything that fails
    // authentication (a damaged file, another device's key).
    static QByteArray data_double_decrypt(const QString &uuid, const QString &mac_add,
        const QByteArray &base64EncodedText, bool raw_input = false);
    // MD5 (RFC 1321) of the UTF-8 bytes, as 32 lower-case hexadecimal characters.
    static QByteArray cipher_md5_encrypt(const QString &decryptedData);
    // Base64 of the UTF-8 bytes of the trimmed text.
    static QString base64_encode(const QString &str);
    static std::string bin2hex(const std::string &s);
    // Empty for a text of odd length or with a character that is not a hexadecimal digit.
    static std::string hex2bin(const std::string &s);
    // The 32-byte HMAC-SHA256 of data under key (data first).
    static std::string hmac_sha256_interface(const std::string &data, const std::string &key);
    // max(length, 16) bytes from the operating system's secure generator; each of the first
    // 16 is made from one 32-bit random value x as the upper 32 bits of x * 255 (0..254).
    static QByteArray openssl_random_pseudo_bytes(int length);
    // RFC 4648 Base64 with "=" padding.
    static std::string base64_encode(const std::string &in);
    // The reverse; stops at the first character outside the alphabet ("=" included).
    static std::string base64_decode(const std::string &in);
    // Equality in time that does not depend on where the arrays differ.
    static bool hashEquals(const QByteArray &a, const QByteArray &b);
    // The same for texts (PINs, passwords, their digests), compared as UTF-8.
    static bool hashEquals(const QString &a, const QString &b) { return hashEquals(a.toUtf8(), b.toUtf8()); }
};

// Building blocks of the encrypted form, exposed for the known-answer tests and the
// benchmark; production code uses Cipher.
namespace CipherInternal {
QByteArray deviceKey(const QString &uuid, const QString &mac);
QByteArray deriveKey(const QByteArray &deviceKey, const QByteArray &label);
QByteArray authenticationLabel();
QByteArray encryptionLabel();
// tag | iv | AES-256-CTR(plaintext) with the given keys and IV (16 bytes); empty on failure.
QByteArray sealRaw(const QByteArray &plaintext, const QByteArray &encryptionKey,
    const QByteArray &authenticationKey, const QByteArray &iv);
} // namespace CipherInternal
