#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

// Certificates made while the test runs, so that no private key is ever committed.
// One authority signs the server certificates; what the code under test trusts is
// decided by which authority's certificate ends up in its CA file.
class TestCertificates
{
public:
    struct Identity
    {
        QSslCertificate certificate;
        QSslKey key;
        bool isNull() const { return certificate.isNull() || key.isNull(); }
    };

    // A fresh authority with the given common name.
    explicit TestCertificates(const QString &authorityName = QStringLiteral("Vardeon Test CA"));

    bool isValid() const { return !m_authority.isNull(); }
    QSslCertificate authorityCertificate() const { return m_authority.certificate; }

    // A server certificate for the given names; entries that parse as an IP address
    // become IP subject names, the others DNS names.
    Identity issue(const QStringList &hosts) const;

    // Writes the authority's certificate as PEM; false when the file cannot be written.
    bool writeAuthorityPem(const QString &path) const;

private:
    Identity m_authority;
    QByteArray m_authorityKeyPem;
};
