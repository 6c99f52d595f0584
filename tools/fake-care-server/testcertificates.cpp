/*
 * Creates an elliptic-curve certificate authority in memory with OpenSSL and issues server
 * certificates signed by it, returning each as a Qt certificate and key pair. The constructor
 * makes a self-signed authority and keeps its identity, plus its private key as PEM. Each issue()
 * call parses those PEM bytes back into OpenSSL objects, generates a fresh P-256 key and signs a
 * leaf certificate with the authority key. Raw OpenSSL handles sit in unique_ptr aliases whose
 * deleters call the matching free function, so every early return releases them. A failed step
 * gives an empty Identity rather than an error.
 */
#include "testcertificates.h"

#include <QFile>
#include <QHostAddress>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// Each deleter lets a unique_ptr call the matching OpenSSL free function when its handle leaves
// scope.
struct KeyDeleter
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertDeleter
{
    void operator()(X509 *c) const { X509_free(c); }
};
struct BioDeleter
{
    void operator()(BIO *b) const { BIO_free(b); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Copies the whole content of a memory BIO into a QByteArray. The pointer from BIO_get_mem_data
// still belongs to the BIO, so the copy must be made before the BIO is freed.
QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// PEM text of the private key, unencrypted because the cipher and password are null; empty when
// the BIO cannot be made or the write fails.
QByteArray keyPem(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
        return QByteArray();
    return bioBytes(bio.get());
}

QByteArray certPem(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_X509(bio.get(), cert))
        return QByteArray();
    return bioBytes(bio.get());
}

// Adds one X509v3 extension written as an OpenSSL config string, for example "critical,CA:TRUE".
// The context names issuer and subject so that values such as "hash" and "keyid" are computed from
// the right certificates. The local extension is freed whatever the result.
bool addExtension(X509 *cert, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.constData());
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Builds and signs one certificate. issuer/issuerKey null: self-signed.
CertPtr makeCertificate(EVP_PKEY *key, const QString &commonName, X509 *issuer, EVP_PKEY *issuerKey,
    bool authority, const QStringList &hosts)
{
    // Serial numbers count up across every certificate this process makes, so the authority gets 1
    // and the issued certificates get 2, 3 and so on.
    static long serial = 1;
    CertPtr cert(X509_new());
    if (!cert)
        return nullptr;
    // Version value 2 means X.509 v3, which the extensions below need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from one hour ago to seven days ahead (604800 seconds), so a small clock difference
    // does not make a fresh certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    // With no issuer the certificate signs itself: its issuer name is its own subject, and it is
    // also the extension context's issuer.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    // The subject key identifier is hashed from the public key, so this must come after
    // X509_set_pubkey.
    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (authority) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        QStringList names;
        for (const QString &host : hosts)
            names << (QHostAddress(host).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + host;
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        // "keyid" takes the signer's subject key identifier, which the authority certificate
        // received when it was made.
        ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
        ok = ok
            && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok = ok && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        if (!names.isEmpty())
            ok = ok
                && addExtension(
                    cert.get(), signer, NID_subject_alt_name, names.join(QLatin1Char(',')).toUtf8());
    }
    // Signs with the issuer's key, or with the certificate's own key when it is self-signed. A
    // failed extension step also returns null here.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

// A new P-256 EC key, or null when generation fails.
KeyPtr newKey()
{
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// Converts through PEM into Qt types. A failed conversion leaves a null certificate or key, which
// Identity::isNull then reports.
TestCertificates::Identity toIdentity(X509 *cert, EVP_PKEY *key)
{
    TestCertificates::Identity identity;
    identity.certificate = QSslCertificate(certPem(cert), QSsl::Pem);
    identity.key = QSslKey(keyPem(key), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    return identity;
}

} // namespace

// Any failure returns early and leaves m_authority null, so isValid() reports false.
TestCertificates::TestCertificates(const QString &authorityName)
{
    KeyPtr key = newKey();
    if (!key)
        return;
    CertPtr cert = makeCertificate(key.get(), authorityName, nullptr, nullptr, true, {});
    if (!cert)
        return;
    m_authority = toIdentity(cert.get(), key.get());
    // The key is also kept as PEM so that issue() can rebuild an OpenSSL key to sign with.
    m_authorityKeyPem = keyPem(key.get());
}

TestCertificates::Identity TestCertificates::issue(const QStringList &hosts) const
{
    if (!isValid())
        return Identity();
    // The authority certificate and key are parsed again from the stored PEM on every call, so
    // this const object holds no OpenSSL handles between calls.
    const QByteArray caPem = m_authority.certificate.toPem();
    BioPtr caBio(BIO_new_mem_buf(caPem.constData(), caPem.size()));
    CertPtr issuer(PEM_read_bio_X509(caBio.get(), nullptr, nullptr, nullptr));
    BioPtr keyBio(BIO_new_mem_buf(m_authorityKeyPem.constData(), m_authorityKeyPem.size()));
    KeyPtr issuerKey(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    KeyPtr key = newKey();
    if (!issuer || !issuerKey || !key)
        return Identity();
    // The common name is the first host, or "server" when hosts is empty; in that case no
    // subjectAltName is added.
    CertPtr cert = makeCertificate(
        key.get(), hosts.value(0, QStringLiteral("server")), issuer.get(), issuerKey.get(), false, hosts);
    if (!cert)
        return Identity();
    return toIdentity(cert.get(), key.get());
}

// Writes only the certificate, never the authority key. Truncate replaces any existing content,
// and a short write returns false.
bool TestCertificates::writeAuthorityPem(const QString &path) const
{
    QFile file(path);
    if (!isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray pem = m_authority.certificate.toPem();
    return file.write(pem) == pem.size();
}
