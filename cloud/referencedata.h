#pragma once

#include "cachefolder.h"
#include "replyreader.h"
#include "vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// One row of the LU-code list.
struct LuCodeRow
{
    QString id;
    QString code;
    QString desc;
};
Q_DECLARE_METATYPE(LuCodeRow)

// The care server's reference lists as the pages show them: the store, facility and unit names
// with the codes behind them, the users, the dashboard counters, the local print services, the
// user guide and the LU codes. Reads each list from its reply (or cache file) and returns what
// the pages show; keeps the codes of the last store, facility and unit lists by name. Stores the
// reference calls' accepted replies in their cache files and announces what each brought.
class ReferenceData : public QObject
{
    Q_OBJECT

public:
    // The dashboard counters; the first three as two digits at least.
    struct Counters
    {
        QString drafts;
        QString residents;
        QString prints;
        QString prescriptions;
        QString books;
    };
    // The local print services: their tag names, and each service's four fields.
    struct Printers
    {
        QStringList names;
        QJsonArray services;
    };
    // The user guide's entries as the pages list them, and the files to fetch for them.
    struct GuideFile
    {
        QUrl url;
        QString file; // relative to the downloader's folder, with the extension
        QString relative; // the same without it
    };
    struct UserGuide
    {
        QJsonArray entries;
        QVector<GuideFile> files;
    };

    // cache is where the replies are kept; the slow writes are its writes.
    ReferenceData(const CacheFolder &cache, QObject *parent = nullptr);
    ~ReferenceData() override;

    void storesReplied(const ArrivedReply &reply);
    void facilitiesReplied(const ArrivedReply &reply);
    void unitsReplied(const ArrivedReply &reply);
    void usersReplied(const ArrivedReply &reply, Priority priority);
    void printServicesReplied(const ArrivedReply &reply);
    void userGuideReplied(const ArrivedReply &reply);
    void dashboardReplied(const ArrivedReply &reply);
    // The list is read and written on the pool; luCodesArrived() follows there.
    void luCodesReplied(const ArrivedReply &reply);

    // Each returns the names sorted, and keeps name to code (a later name replaces the code).
    QStringList readStores(const QJsonObject &responseData);
    QStringList readFacilities(const QJsonDocument &reply);
    QStringList readUnits(const QJsonDocument &reply);

    QMap<QString, QString> storeCodes() const { return m_storeCodes; }
    QMap<QString, QString> facilityCodes() const { return m_facilityCodes; }
    QMap<QString, QString> unitCodes() const { return m_unitCodes; }

    // User names in reply order.
    static QStringList userNames(const QJsonDocument &reply);
    static Counters counters(const QJsonObject &responseData);
    static Printers printers(const QJsonArray &services);
    // The services of a cached local-print reply.
    static QJsonArray printServices(const QJsonDocument &reply);
    // Entries whose file name is unusable are left out, with a warning.
    static UserGuide userGuide(const QJsonDocument &reply);
    // Safe from any thread.
    static QVector<LuCodeRow> luCodes(const QJsonDocument &reply);
    // The first non-empty metadata value under key in a resident list page; empty when none.
    static QString firstResidentValue(const QJsonDocument &residentList, const QString &key);

signals:
    // Every stores reply, with the names of an accepted one.
    void storesReplyRead(bool accepted, QStringList names);
    void facilitiesArrived(QJsonDocument reply);
    void unitsArrived(QJsonDocument reply);
    void usersArrived(QJsonDocument reply, Priority priority);
    void printServicesArrived(QJsonArray services);
    void userGuideArrived(QJsonDocument reply);
    void countersArrived(QJsonObject responseData);
    void luCodesArrived(QVector<LuCodeRow> rows);

private:
    // The engine's tests look inside.
    friend class EngineProbe;

    // Keeps an accepted reply in its cache file, written off the GUI thread; false when refused.
    bool keep(const ArrivedReply &reply, const QString &file) const;

    const CacheFolder m_cache;

    QMap<QString, QString> m_storeCodes;
    QMap<QString, QString> m_facilityCodes;
    QMap<QString, QString> m_unitCodes;
};
