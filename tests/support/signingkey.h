#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <openssl/types.h>

// An Ed25519 key pair made while the test runs, so that no private key is ever committed: it
// signs test archives and writes its public half where the code under test looks for it.
class SigningKey
{
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    bool isValid() const { return m_key != nullptr; }
    // The public key as PEM ("BEGIN PUBLIC KEY").
    QByteArray publicKeyPem() const;
    // Writes the public key as PEM, creating the folder; false when it cannot be written.
    bool writePublicKey(const QString &path) const;
    // The Base64 of the Ed25519 signature of data.
    QByteArray sign(const QByteArray &data) const;

    // A command's "command_signature" as a publisher makes it: the manifest JSON that binds the
    // archive's SHA-256 to the command code, the machine number and the expiry time, in Base64,
    // a ".", and the Base64 signature of the manifest's bytes.
    QByteArray signCommand(const QByteArray &archive, const QString &code, const QString &machineNo,
        const QDateTime &expires) const;
    static QByteArray manifest(
        const QByteArray &archive, const QString &code, const QString &machineNo, const QDateTime &expires);
    // The field for manifest bytes as given.
    QByteArray signManifest(const QByteArray &manifest) const;

private:
    EVP_PKEY *m_key = nullptr;
};
