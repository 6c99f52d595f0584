/*
 * Verifies Ed25519 signatures with OpenSSL. readPublicKey loads a PEM public key file and accepts
 * only Ed25519 keys. verify decodes the Base64 signature, requires it to be 64 bytes and runs a
 * one-shot EVP_DigestVerify over the data. The deleter structs let unique_ptr free each OpenSSL
 * object on every return path.
 */
#include "commandsignature.h"

#include "programfolders.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace CommandSignature {

namespace {

// An Ed25519 signature is always 64 bytes.
constexpr int kSignatureSize = 64;
constexpr qint64 kMaxKeyFileSize = 16 * 1024;

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readPublicKey(const QString &keyPath, QString *error)
{
    QFile file(keyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no command signing key at %1").arg(keyPath);
        return nullptr;
    }
    // Only the first 16 KiB of the key file are read and parsed.
    const QByteArray pem = file.read(kMaxKeyFileSize);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        // Clears OpenSSL's per-thread error queue, so this failure is not reported by a later
        // OpenSSL call on the same thread.
        ERR_clear_error();
        *error = QStringLiteral("the command signing key is not an Ed25519 public key");
        return nullptr;
    }
    return key;
}

} // namespace

QString publicKeyPath()
{
    return ProgramFolders::own().confDir() + QStringLiteral("command_public_key.pem");
}

bool verify(const QByteArray &data, const QByteArray &signatureBase64, const QString &keyPath, QString *error)
{
    QString reason;
    // Callers may pass a null error; the reason is then written to a local and discarded.
    if (!error)
        error = &reason;
    if (signatureBase64.isEmpty()) {
        *error = QStringLiteral("the command carries no signature");
        return false;
    }
    // Surrounding whitespace is removed, and any character outside the Base64 alphabet aborts the
    // decoding.
    const auto decoded
        = QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureSize) {
        *error = QStringLiteral("the command signature is malformed");
        return false;
    }
    const auto key = readPublicKey(keyPath, error);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    const auto *signature = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // Ed25519 has no separate digest step, so the digest type is null and the whole message goes
    // to one EVP_DigestVerify call. A return of 1 is the only value that means the signature is
    // valid.
    const bool valid = context
        && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(
               context.get(), signature, size_t(decoded.decoded.size()), bytes, size_t(data.size()))
            == 1;
    if (!valid) {
        ERR_clear_error();
        *error = QStringLiteral("the command signature does not match its manifest");
    }
    return valid;
}

} // namespace CommandSignature
