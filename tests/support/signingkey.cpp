/*
 * Holds an Ed25519 key generated in memory with OpenSSL, and uses it to export the public half as
 * PEM and to sign bytes. signCommand chains two steps: manifest builds compact JSON that binds an
 * archive's SHA-256 to a command, and signManifest joins the Base64 manifest and its Base64
 * signature with a dot.
 */
#include "signingkey.h"

#include "filebytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

SigningKey::SigningKey()
{
    // A failed generation leaves m_key null; publicKeyPem and sign then return empty output, and
    // isValid reports false.
    m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray SigningKey::publicKeyPem() const
{
    if (!m_key)
        return QByteArray();
    BIO *bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (bio && PEM_write_bio_PUBKEY(bio, m_key) == 1) {
        char *data = nullptr;
        // data points into the BIO's own memory, so the QByteArray copies it before BIO_free
        // releases it.
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, int(size));
    }
    BIO_free(bio);
    return pem;
}

bool SigningKey::writePublicKey(const QString &path) const
{
    const QByteArray pem = publicKeyPem();
    return !pem.isEmpty() && QDir().mkpath(QFileInfo(path).path()) && writeFileBytes(path, pem);
}

QByteArray SigningKey::sign(const QByteArray &data) const
{
    if (!m_key)
        return QByteArray();
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // Ed25519 signs in one shot, so no digest is passed to init and EVP_DigestSign takes the whole
    // message; length comes back as the signature's 64 bytes.
    const bool signedOk = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
               reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
            == 1;
    EVP_MD_CTX_free(context);
    return signedOk ? signature.left(int(length)).toBase64() : QByteArray();
}

QByteArray SigningKey::manifest(
    const QByteArray &archive, const QString &code, const QString &machineNo, const QDateTime &expires)
{
    // QJsonObject keeps its keys sorted, so equal inputs give identical manifest bytes; expires is
    // written as ISO time in UTC.
    const QJsonObject object {
        { QStringLiteral("archive_sha256"),
            QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()) },
        { QStringLiteral("command_code"), code }, { QStringLiteral("machine_no"), machineNo },
        { QStringLiteral("expires"), expires.toUTC().toString(Qt::ISODate) }
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray SigningKey::signManifest(const QByteArray &manifest) const
{
    return manifest.toBase64() + '.' + sign(manifest);
}

QByteArray SigningKey::signCommand(
    const QByteArray &archive, const QString &code, const QString &machineNo, const QDateTime &expires) const
{
    return signManifest(manifest(archive, code, machineNo, expires));
}
