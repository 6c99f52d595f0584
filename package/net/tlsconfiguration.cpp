#include "tlsconfiguration.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QSslCertificate>
#include <QSslSocket>

namespace TlsConfiguration {

QSslConfiguration forServer()
{
    // The file's authorities are added to the process's default configuration, not set on the
    // returned one: a configuration whose list of authorities is set or added to stops OpenSSL
    // from looking the system's up when a handshake needs them (Qt reads them on demand on
    // Linux, and the default list is empty then), and listing all of the system's up front costs
    // every process that makes a request. The file is read again only when its name or time
    // stamp changes; the default goes back to how it was before a file's authorities are added.
    static QMutex mutex;
    static bool started = false;
    static QSslConfiguration original;
    static QString addedPath;
    static QDateTime addedTime;

    const QString path = qEnvironmentVariable("VARDEON_EXTRA_CA_FILE");
    const QDateTime modified = path.isEmpty() ? QDateTime() : QFileInfo(path).lastModified();
    QMutexLocker lock(&mutex);
    if (!started || path != addedPath || modified != addedTime) {
        if (started)
            QSslConfiguration::setDefaultConfiguration(original);
        else
            original = QSslConfiguration::defaultConfiguration();
        started = true;
        addedPath = path;
        addedTime = modified;
        const QList<QSslCertificate> authorities
            = path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path, QSsl::Pem);
        if (!path.isEmpty() && authorities.isEmpty())
            qWarning() << "no CA certificate could be read from" << path;
        if (!authorities.isEmpty()) {
            // Deprecated since Qt 5.15, but the only call that adds to a list of authorities and
            // keeps the system's read on demand (QSslConfiguration's own setters switch that off).
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QSslSocket::addDefaultCaCertificates(authorities);
            QT_WARNING_POP
        }
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

} // namespace TlsConfiguration
