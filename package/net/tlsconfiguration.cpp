#include "tlsconfiguration.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QSslCertificate>

namespace TlsConfiguration {

namespace {

QSslConfiguration build(const QString &path)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (path.isEmpty())
        return configuration;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(path, QSsl::Pem);
    if (extra.isEmpty()) {
        qWarning() << "no CA certificate could be read from" << path;
        return configuration;
    }
    // Where Qt reads the system's authorities only when a handshake needs them, the default
    // list is empty, and setting a list stops that reading: the system's are listed too.
    QList<QSslCertificate> authorities = configuration.caCertificates();
    if (authorities.isEmpty())
        authorities = QSslConfiguration::systemCaCertificates();
    configuration.setCaCertificates(authorities + extra);
    return configuration;
}

} // namespace

QSslConfiguration forServer()
{
    static QMutex mutex;
    static bool ready = false;
    static QString madePath;
    static QDateTime madeTime;
    static QSslConfiguration made;

    const QString path = qEnvironmentVariable("VARDEON_EXTRA_CA_FILE");
    const QDateTime modified = path.isEmpty() ? QDateTime() : QFileInfo(path).lastModified();
    QMutexLocker lock(&mutex);
    if (!ready || path != madePath || modified != madeTime) {
        made = build(path);
        madePath = path;
        madeTime = modified;
        ready = true;
    }
    return made;
}

} // namespace TlsConfiguration
