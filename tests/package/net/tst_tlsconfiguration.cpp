// The care server's TLS configuration: peers verified, and the authorities of
// VARDEON_EXTRA_CA_FILE trusted beside the system's, never instead of them.
#include "testcertificates.h"
#include "tlsconfiguration.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class TstTlsConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void init() { qunsetenv("VARDEON_EXTRA_CA_FILE"); }
    void cleanup() { qunsetenv("VARDEON_EXTRA_CA_FILE"); }

    void withoutAFileThePlatformsDefaults()
    {
        const QSslConfiguration configuration = TlsConfiguration::forServer();
        QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(configuration.caCertificates(), QSslConfiguration::defaultConfiguration().caCertificates());
    }

    // Each file's authority is added to every authority of the system; a changed file is read again.
    void extraAuthoritiesJoinTheSystems()
    {
        const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        QVERIFY2(!system.isEmpty(), "the machine has no system authorities to keep");
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("extra.pem"));
        qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(file));
        for (const QString &name : { QStringLiteral("First Extra CA"), QStringLiteral("Second Extra CA") }) {
            const TestCertificates authority(name);
            QVERIFY(authority.writeAuthorityPem(file));
            // A new time stamp for the rewritten file, however coarse the file system's clock.
            QFile stamp(file);
            QVERIFY(stamp.open(QIODevice::ReadWrite));
            QVERIFY(stamp.setFileTime(
                QDateTime::currentDateTime().addSecs(name.startsWith(QLatin1Char('S')) ? 60 : 0),
                QFileDevice::FileModificationTime));
            stamp.close();

            const QSslConfiguration configuration = TlsConfiguration::forServer();
            QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
            const QList<QSslCertificate> trusted = configuration.caCertificates();
            QVERIFY2(trusted.contains(authority.authorityCertificate()), qPrintable(name));
            const QSet<QSslCertificate> listed(trusted.cbegin(), trusted.cend());
            int missing = 0;
            for (const QSslCertificate &certificate : system)
                missing += listed.contains(certificate) ? 0 : 1;
            QVERIFY2(missing == 0,
                qPrintable(
                    QStringLiteral("%1 of %2 system authorities left out").arg(missing).arg(system.size())));
        }
    }

    void anUnreadableFileLeavesTheDefaults()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("not-a-certificate.pem"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a certificate\n");
        text.close();
        qputenv("VARDEON_EXTRA_CA_FILE", QFile::encodeName(file));
        const QSslConfiguration configuration = TlsConfiguration::forServer();
        QCOMPARE(configuration.peerVerifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(configuration.caCertificates(), QSslConfiguration::defaultConfiguration().caCertificates());
    }
};

QTEST_GUILESS_MAIN(TstTlsConfiguration)
#include "tst_tlsconfiguration.moc"
