// The TLS configuration of the care server's requests, through real handshakes with servers on
// 127.0.0.1: the authorities of VARDEON_EXTRA_CA_FILE are trusted beside the system's, never
// instead of them, and no other authority is.
//
// "The system's authorities" are those OpenSSL finds in the system's certificate folder when a
// handshake asks for them: the test mounts a copy of that folder, with one authority of its own
// added under its subject-hash name, over the folder, in a mount namespace of the test process
// alone (see PrivateMounts), so that the machine's trust store stays as it is.
#include "fakecareserver.h"
#include "privatemounts.h"
#include "smalldisk.h"
#include "testcertificates.h"
#include "tlsconfiguration.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

const QString kSystemFolder = QStringLiteral("/etc/ssl/certs");

// The name OpenSSL looks a certificate's issuer up by in a certificate folder: the hash of the
// subject name, as eight hexadecimal digits, and ".0".
QString subjectHashName(const QSslCertificate &certificate)
{
    const QByteArray pem = certificate.toPem();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(
        bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
    if (!x509)
        return QString();
    int ok = 0;
    const unsigned long hash = X509_NAME_hash_ex(X509_get_subject_name(x509.get()), nullptr, nullptr, &ok);
    return ok ? QStringLiteral("%1.0").arg(hash, 8, 16, QLatin1Char('0')) : QString();
}

} // namespace

class TstTlsConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void authoritiesTrusted_data();
    void authoritiesTrusted();
    void aNameTheCertificateDoesNotHoldIsRefused();

private:
    // True when a request with the care server's TLS configuration to a server signed by the
    // authority is answered; false when the handshake fails.
    bool accepted(const TestCertificates &authority,
        const QStringList &names = { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });

    QTemporaryDir m_folder;
    // The first file's, the system's, and one that only the other file names.
    TestCertificates m_fileAuthority { QStringLiteral("Vardeon File CA") };
    TestCertificates m_systemAuthority { QStringLiteral("Vardeon System CA") };
    TestCertificates m_otherAuthority { QStringLiteral("Vardeon Other CA") };
    SmallDisk m_systemFolder;
    QString m_noSystemReason;
};

void TstTlsConfiguration::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(m_fileAuthority.isValid() && m_systemAuthority.isValid() && m_otherAuthority.isValid());
    QVERIFY(m_fileAuthority.writeAuthorityPem(m_folder.filePath(QStringLiteral("file.pem"))));
    QVERIFY(m_otherAuthority.writeAuthorityPem(m_folder.filePath(QStringLiteral("other.pem"))));

    m_noSystemReason = SmallDisk::unavailableReason();
    if (!m_noSystemReason.isEmpty())
        return;
    // Mounted in the machine's namespace, the folder would change what every program trusts.
    QVERIFY2(PrivateMounts::enter(),
        "no mount namespace of the test's own; the system's certificate folder is left alone");
    const QString name = subjectHashName(m_systemAuthority.authorityCertificate());
    QVERIFY(!name.isEmpty());
    QVERIFY2(m_systemFolder.mountOver(kSystemFolder, 4096), qPrintable(m_systemFolder.error()));
    QVERIFY(m_systemAuthority.writeAuthorityPem(kSystemFolder + QLatin1Char('/') + name));
}

void TstTlsConfiguration::cleanup()
{
    qunsetenv("VARDEON_EXTRA_CA_FILE");
}

bool TstTlsConfiguration::accepted(const TestCertificates &authority, const QStringList &names)
{
    const TestCertificates::Identity identity = authority.issue(names);
    FakeCareServer server;
    if (identity.isNull() || !server.start(identity.certificate, identity.key)) {
        QTest::qFail("the server cannot start", __FILE__, __LINE__);
        return false;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(server.url());
    request.setSslConfiguration(TlsConfiguration::forServer());
    QScopedPointer<QNetworkReply> reply(network.get(request));
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000)) {
        QTest::qFail("no answer", __FILE__, __LINE__);
        return false;
    }
    if (reply->error() == QNetworkReply::NoError && server.requestCount() == 1)
        return true;
    if (reply->error() != QNetworkReply::SslHandshakeFailedError || server.requestCount() != 0)
        QTest::qFail(qPrintable(QStringLiteral("neither answered nor refused in the handshake: %1")
                                    .arg(reply->errorString())),
            __FILE__, __LINE__);
    return false;
}

void TstTlsConfiguration::authoritiesTrusted_data()
{
    QTest::addColumn<QString>("file"); // in the test's folder; empty: the variable is not set
    QTest::addColumn<QString>("signer"); // "file", "system" or "other"
    QTest::addColumn<bool>("trusted");

    // In this order, so that each change of the file (set, unset, another one) is seen.
    QTest::newRow("file: its authority") << "file.pem"
                                         << "file" << true;
    QTest::newRow("file: the system's") << "file.pem"
                                        << "system" << true;
    QTest::newRow("file: another") << "file.pem"
                                   << "other" << false;
    QTest::newRow("none: the file's of before") << QString() << "file" << false;
    QTest::newRow("none: the system's") << QString() << "system" << true;
    QTest::newRow("none: another") << QString() << "other" << false;
    QTest::newRow("other file: its authority") << "other.pem"
                                               << "other" << true;
    QTest::newRow("other file: the first file's") << "other.pem"
                                                  << "file" << false;
    QTest::newRow("other file: the system's") << "other.pem"
                                              << "system" << true;
    QTest::newRow("file again: its authority") << "file.pem"
                                               << "file" << true;
    QTest::newRow("file again: the other file's") << "file.pem"
                                                  << "other" << false;
}

void TstTlsConfiguration::authoritiesTrusted()
{
    QFETCH(QString, file);
    QFETCH(QString, signer);
    QFETCH(bool, trusted);
    if (signer == QLatin1String("system") && !m_noSystemReason.isEmpty())
        QSKIP(qPrintable(
            QStringLiteral("no authority can be added to the system's here: %1").arg(m_noSystemReason)));
    if (!file.isEmpty())
        qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(m_folder.filePath(file)));
    const TestCertificates &authority = signer == QLatin1String("file") ? m_fileAuthority
        : signer == QLatin1String("system")                             ? m_systemAuthority
                                                                        : m_otherAuthority;
    QCOMPARE(accepted(authority), trusted);
}

// The file adds authorities; the rest of the verification stays.
void TstTlsConfiguration::aNameTheCertificateDoesNotHoldIsRefused()
{
    qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(m_folder.filePath(QStringLiteral("file.pem"))));
    QVERIFY(!accepted(m_fileAuthority, { QStringLiteral("care-server.invalid") }));
}

QTEST_GUILESS_MAIN(TstTlsConfiguration)
#include "tst_tlsconfiguration.moc"
