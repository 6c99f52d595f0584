/*
 * Answers each request from a time-limited cache keyed by the request path, or else resolves the
 * path against the document root, possibly substituting the handler's sourceFile. The file is then
 * streamed in 64 KiB pieces. Files no larger than maxCachedFileSize are copied into the cache as
 * they stream. One mutex guards the cache and is held only around look-up and insert. Status 403
 * answers paths holding "/.." and entries that exist but cannot be served; 404 answers the rest.
 */
#include "staticfilecontroller.h"

#include "configpath.h"
#include "logtext.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtDebug>

#include <chrono>

namespace {
constexpr qint64 kPieceSize = 65536;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

StaticFileController::StaticFileController(const QSettings *settings, QObject *parent)
    : HttpRequestHandler(parent)
{
    m_docroot = configRelativePath(
        settings, settings->value(QStringLiteral("path"), QStringLiteral(".")).toString());
    m_encoding = settings->value(QStringLiteral("encoding"), QStringLiteral("UTF-8")).toString().toLatin1();
    m_maxAge = settings->value(QStringLiteral("maxAge"), 60000).toInt();
    m_cacheTime = settings->value(QStringLiteral("cacheTime"), 60000).toLongLong();
    m_maxCachedFileSize = settings->value(QStringLiteral("maxCachedFileSize"), 65536).toLongLong();
    // An entry's cost is its byte count, so cacheSize bounds the cached bytes; QCache refuses any
    // entry whose cost alone exceeds it.
    m_cache.setMaxCost(settings->value(QStringLiteral("cacheSize"), 1000000).toInt());
}

StaticFileController::~StaticFileController() = default;

void StaticFileController::service(HttpRequest &request, HttpResponse &response)
{
    service(request, response, QString());
}

void StaticFileController::service(HttpRequest &request, HttpResponse &response, const QString &sourceFile)
{
    QString path = QString::fromUtf8(request.getPath());
    // maxAge is in milliseconds: the default 60000 gives "max-age=60".
    const QByteArray cacheControl = "max-age=" + QByteArray::number(m_maxAge / 1000);

    {
        QMutexLocker locker(&m_mutex);
        const CacheEntry *entry = m_cache.object(path);
        // A stale entry is not served but stays cached until a fresh read replaces it under the
        // same key.
        if (entry && nowMs() - entry->created < m_cacheTime) {
            // Copied before unlocking, because another thread's insert may make QCache delete this
            // entry.
            const QByteArray document = entry->document;
            const QString fileName = entry->fileName;
            locker.unlock();
            qDebug("StaticFileController: Cache hit for %s", logText(path.toUtf8()).constData());
            setContentType(fileName, response);
            response.setHeader("Cache-Control", cacheControl);
            response.write(document, true);
            return;
        }
    }
    qDebug("StaticFileController: Cache miss for %s", logText(path.toUtf8()).constData());

    if (path.contains(QLatin1String("/.."))) {
        qWarning("StaticFileController: detected forbidden characters in path %s",
            logText(path.toUtf8()).constData());
        response.setStatus(403, "forbidden");
        response.write("403 forbidden", true);
        return;
    }

    // For a folder the sourceFile is appended: "/docs/" with sourceFile "index.html" opens
    // "/docs/index.html".
    if (QFileInfo(m_docroot + path).isDir() && !sourceFile.isEmpty())
        path += sourceFile;

    const bool replaced = path.contains(QLatin1String("chart")) || path.contains(QLatin1String("WebMgr"))
        || (path.contains(QLatin1String("login")) && !sourceFile.isEmpty());
    // A replaced path is ignored entirely: "/WebMgr/status" with sourceFile "/main.html" opens the
    // document root plus "/main.html".
    const QString fileName = m_docroot + (replaced ? sourceFile : path);

    qDebug("StaticFileController: Open file %s", logText(fileName.toUtf8()).constData());
    qInfo().noquote() << "docroot:" << m_docroot;
    qInfo().noquote() << "path:" << logText(path.toUtf8());
    qInfo().noquote() << "sourceFile:" << logText(sourceFile.toUtf8());

    QFile file(fileName);
    // A folder "opens" in Qt; only a plain file is served.
    if (!QFileInfo(fileName).isDir() && file.open(QIODevice::ReadOnly)) {
        // The content type follows the requested path, not a substituted sourceFile; the cache
        // entry keeps that same path for hits.
        setContentType(path, response);
        response.setHeader("Cache-Control", cacheControl);
        // At the defaults, files up to 65536 bytes are cached, and at least 15 of the largest fit
        // into a cacheSize of 1000000.
        if (file.size() <= m_maxCachedFileSize) {
            auto *entry = new CacheEntry;
            while (!file.atEnd() && !file.error()) {
                const QByteArray piece = file.read(kPieceSize);
                response.write(piece);
                entry->document.append(piece);
            }
            entry->fileName = path;
            entry->created = nowMs();
            QMutexLocker locker(&m_mutex);
            // The key is the unmodified request path, the same one the lookup above uses, not the
            // path after sourceFile was appended.
            m_cache.insert(QString::fromUtf8(request.getPath()), entry, entry->document.size());
        } else {
            while (!file.atEnd() && !file.error())
                response.write(file.read(kPieceSize));
        }
        // The empty final write marks the last part, ending the response in both branches.
        response.write(QByteArray(), true);
        return;
    }

    // A folder exists too, so a folder not turned into a file by sourceFile lands here and gets
    // 403.
    if (file.exists()) {
        qWarning("StaticFileController: Cannot open existing file %s for reading",
            logText(fileName.toUtf8()).constData());
        response.setStatus(403, "forbidden");
        response.write("403 forbidden", true);
    } else {
        response.setStatus(404, "not found");
        response.write("404 not found", true);
    }
}

QByteArray StaticFileController::contentTypeFor(const QString &fileName) const
{
    // The suffix after the last dot, lowercased: "LOGO.PNG" maps to image/png, and "a.tar.gz" maps
    // to nothing.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html; charset=" + m_encoding;
    if (suffix == QLatin1String("txt"))
        return "text/plain; charset=" + m_encoding;
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    if (suffix == QLatin1String("json"))
        return "application/json";
    if (suffix == QLatin1String("xml"))
        return "text/xml; charset=" + m_encoding;
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    if (suffix == QLatin1String("ico"))
        return "image/x-icon";
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    if (suffix == QLatin1String("woff"))
        return "font/woff";
    if (suffix == QLatin1String("woff2"))
        return "font/woff2";
    if (suffix == QLatin1String("ttf"))
        return "font/ttf";
    if (suffix == QLatin1String("otf"))
        return "font/otf";
    if (suffix == QLatin1String("eot"))
        return "application/vnd.ms-fontobject";
    // An unknown suffix yields empty, and setContentType then sends no Content-Type header.
    return QByteArray();
}

void StaticFileController::setContentType(const QString &fileName, HttpResponse &response) const
{
    const QByteArray type = contentTypeFor(fileName);
    if (type.isEmpty())
        qDebug("StaticFileController: unknown MIME type for filename '%s'",
            logText(fileName.toUtf8()).constData());
    else
        response.setHeader("Content-Type", type);
}
