// The web manager as it runs, fed raw bytes over a loopback connection: the connection loop
// with its limits, the library's request parser, our request object (query, form, cookies,
// multipart parts), the ranges, the sessions and every page handler behind the router.
//
// An input is what a client sends before it half-closes the connection; every answer is read
// until the server closes. The server must close within a few seconds, and whatever it sends
// must be HTTP responses.

#include "fuzztarget.h"
#include "global.h"
#include "httplistener.h"
#include "httpsessionstore.h"
#include "platformpaths.h"
#include "requestmapper.h"
#include "staticfilecontroller.h"
#include "templatecache.h"
#include "webmanageradapter.h"
#include "webmanagerstartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kAnswerWaitMs = 10000;

quint16 g_port = 0;

QSettings *group(const QString &file, const QString &name)
{
    auto *settings = new QSettings(file, QSettings::IniFormat, QCoreApplication::instance());
    settings->beginGroup(name);
    return settings;
}

// The configuration a first start writes, with a loopback listener on a free port, small
// limits (so inputs reach them) and a short read time-out.
QString prepareConfiguration()
{
    const QString file = searchConfigFile();
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("listener"));
    settings.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("port"), 0);
    settings.setValue(QStringLiteral("maxThreads"), 2);
    settings.setValue(QStringLiteral("readTimeout"), 1000);
    settings.setValue(QStringLiteral("maxRequestSize"), 4000);
    settings.setValue(QStringLiteral("maxMultiPartSize"), 16000);
    settings.endGroup();
    settings.sync();
    return file;
}

void startServer()
{
    initWebManagerResources();
    const QString program = FuzzTarget::scratchDir() + QStringLiteral("/VardeonWebManager/bin");
    QDir().mkpath(program);
    QDir().mkpath(FuzzTarget::scratchDir() + QStringLiteral("/Vardeon/bin/conf"));
    PlatformPaths::setApplicationDir(program);
    const QString config = prepareConfiguration();

    templateCache
        = new TemplateCache(group(config, QStringLiteral("templates")), QCoreApplication::instance());
    sessionStore
        = new HttpSessionStore(group(config, QStringLiteral("sessions")), QCoreApplication::instance());
    sessionStore->setLoginKey(RequestMapper::LoginKey);
    staticFileController
        = new StaticFileController(group(config, QStringLiteral("docroot")), QCoreApplication::instance());
    webManagerAdapter = new WebManagerAdapter(config, QCoreApplication::instance());
    auto *listener = new HttpListener(group(config, QStringLiteral("listener")),
        new RequestMapper(QCoreApplication::instance()), QCoreApplication::instance());
    if (!listener->isListening())
        qFatal("the web manager does not listen");
    g_port = listener->serverPort();
    // Accepting starts from the event loop.
    QCoreApplication::processEvents();
}

void sendAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the server stopped reading (a refused request): its answer tells
        data += n;
        size -= size_t(n);
    }
}

// Everything the server sends until it closes.
QByteArray readUntilClosed(int fd)
{
    QByteArray received;
    char buffer[16384];
    for (;;) {
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, kAnswerWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            qFatal("the server neither answered nor closed within %d ms", kAnswerWaitMs);
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return received;
        received.append(buffer, int(n));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    startServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        qFatal("cannot connect to the web manager: %s", strerror(errno));
    sendAll(fd, data, size);
    ::shutdown(fd, SHUT_WR);
    const QByteArray answer = readUntilClosed(fd);
    // Closed with a reset: no connection waits in TIME_WAIT, so a long run never runs out of ports.
    const linger reset { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(fd);
    if (!answer.isEmpty() && !answer.startsWith("HTTP/1.1 "))
        qFatal("the server sent something other than a response: %s", answer.left(200).toHex().constData());
    return 0;
}
