// The demo care server: serves the demo facility over HTTPS on 127.0.0.1 for the tablet
// application (scripts/run.sh starts it) and for tests.
//
//   demo-care-server --data <folder> [--port <n>] [--certificate <pem> --key <pem>]
//
// The first line on standard output is the API address (https://127.0.0.1:<port>/api/index.php),
// written once the server listens; the log goes to standard error. Without a certificate the
// server makes a throw-away authority and certificate and writes the authority's certificate
// to <folder>/ca.pem. Received orders are kept in <folder>/orders/<n>/.
#include "democareserver.h"
#include "testcertificates.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSslCertificate>
#include <QSslKey>

#include <cstdio>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslKey readKey(const QString &path)
{
    const QByteArray pem = readAll(path);
    for (QSsl::KeyAlgorithm algorithm : { QSsl::Ec, QSsl::Rsa }) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

int fail(const QString &message)
{
    std::fprintf(stderr, "demo-care-server: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The form images are drawn with text; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-care-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo care server for the Vardeon tablet application"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("Folder of received orders and other files."), QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0: a free one)."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption certificateOption(
        QStringLiteral("certificate"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
        QStringLiteral("Private key of the certificate (PEM)."), QStringLiteral("file"));
    parser.addOptions({ dataOption, portOption, certificateOption, keyOption });
    parser.process(app);

    if (!parser.isSet(dataOption))
        return fail(QStringLiteral("--data <folder> is required"));
    const QString dataDir = QDir(parser.value(dataOption)).absolutePath();
    if (!QDir().mkpath(dataDir))
        return fail(QStringLiteral("cannot create %1").arg(dataDir));
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("--port wants a number from 0 to 65535"));

    QSslCertificate certificate;
    QSslKey key;
    if (parser.isSet(certificateOption) || parser.isSet(keyOption)) {
        certificate = QSslCertificate(readAll(parser.value(certificateOption)), QSsl::Pem);
        key = readKey(parser.value(keyOption));
        if (certificate.isNull() || key.isNull())
            return fail(QStringLiteral("cannot read the certificate and its key"));
    } else {
        const TestCertificates authority(QStringLiteral("Vardeon Demo CA"));
        const TestCertificates::Identity identity
            = authority.issue({ QStringLiteral("127.0.0.1"), QStringLiteral("localhost") });
        if (identity.isNull() || !authority.writeAuthorityPem(dataDir + QStringLiteral("/ca.pem")))
            return fail(QStringLiteral("cannot make a certificate"));
        certificate = identity.certificate;
        key = identity.key;
    }

    DemoCareServer server(dataDir);
    if (!server.startDemo(certificate, key, quint16(port)))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    std::printf("%s\n", server.url().toString().toUtf8().constData());
    std::fflush(stdout);
    qInfo().noquote() << "demo care server: listening on" << server.url().toString() << ", orders go to"
                      << server.orders().path();
    return app.exec();
}
