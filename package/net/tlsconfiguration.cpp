#include "tlsconfiguration.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QSslCertificate>

namespace TlsConfiguration {

QSslConfiguration forServer()
{
    // The file is read again only when its name or time stamp changes.
    static QMutex mutex;
    static QString cachedPath;
    static QDateTime cachedTime;
    static QList<QSslCertificate> cachedCertificates;

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString path = qEnvironmentVariable("VARDEON_EXTRA_CA_FILE");
    if (path.isEmpty())
        return configuration;

    QMutexLocker lock(&mutex);
    const QDateTime modified = QFileInfo(path).lastModified();
    if (path != cachedPath || modified != cachedTime) {
        cachedPath = path;
        cachedTime = modified;
        cachedCertificates = QSslCertificate::fromPath(path, QSsl::Pem);
        if (cachedCertificates.isEmpty())
            qWarning() << "no CA certificate could be read from" << path;
    }
    if (!cachedCertificates.isEmpty()) {
        QList<QSslCertificate> authorities = configuration.caCertificates();
        authorities += cachedCertificates;
        configuration.setCaCertificates(authorities);
    }
    return configuration;
}

} // namespace TlsConfiguration
