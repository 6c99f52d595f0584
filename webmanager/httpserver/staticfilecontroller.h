#pragma once

#include "httprequesthandler.h"

#include <QCache>
#include <QMutex>
#include <QSettings>

// Serves files below the document root, with a cache of small files. Settings (group
// "docroot"): path, encoding, maxAge (ms, sent as Cache-Control max-age in seconds),
// cacheTime, cacheSize (bytes), maxCachedFileSize.
//
// A handler may name a replacement file below the document root (sourceFile): it is
// served for the paths that contain "chart" or "WebMgr", or "login" when one is given.
class StaticFileController : public HttpRequestHandler
{
    Q_OBJECT
public:
    explicit StaticFileController(const QSettings *settings, QObject *parent = nullptr);
    ~StaticFileController() override;

    void service(HttpRequest &request, HttpResponse &response) override;
    void service(HttpRequest &request, HttpResponse &response, const QString &sourceFile);

    // The content type for a file name, from its extension; empty when unknown.
    QByteArray contentTypeFor(const QString &fileName) const;

private:
    struct CacheEntry
    {
        QByteArray document;
        QString fileName;
        qint64 created = 0;
    };

    void setContentType(const QString &fileName, HttpResponse &response) const;

    QString m_docroot;
    QByteArray m_encoding;
    int m_maxAge = 60000;
    qint64 m_cacheTime = 60000;
    qint64 m_maxCachedFileSize = 65536;
    QCache<QString, CacheEntry> m_cache;
    QMutex m_mutex;
};
