#pragma once

#include "cachefolder.h"
#include "masterdatafile.h"
#include "vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>

// The device report's reply read step by step: the domains whose server time is newer than the
// stored one (their time stamps kept), the application and master data stored, the central
// switches, a new version on offer, the dashboard texts (kept in the settings) and counters
// (stored), the calls the flags ask for, the time zone and the waiting remote commands. Every
// step that is due is announced by a signal, in this order, while the reply is read. The files
// are written off the GUI thread, through the engine's cache folder.
class SyncPlan : public QObject
{
    Q_OBJECT

public:
    // cache is the folder the application data and counters go to, masterData the master PINs'
    // file; appVersion is the version this program is.
    SyncPlan(const CacheFolder &cache, const MasterDataFile &masterData, const QString &appVersion,
        QObject *parent = nullptr);

    void read(const QJsonDocument &reply);

signals:
    void facilitiesDue();
    void unitsDue();
    // The residents the server changed; force asks for the whole list again.
    void residentsDue(const QJsonArray &residents, bool force);
    void ordersDue(const QJsonArray &orders, bool residentsUpdated);
    void centralUpdateSwitched(bool enabled);
    void centralPrintSwitched(bool enabled);
    // A version other than this one and the last one downloaded: the first entry of the
    // application data.
    void versionOffered(const QJsonObject &offer);
    // The settings hold the new broadcast message and information texts.
    void dashboardTextsStored();
    void callDue(Priority priority, APIPROCESS process);
    void countersArrived(const QJsonObject &counters);
    void timeZoneReported(const QString &name);
    void remoteCommandsWaiting();

private:
    void readDomains(const QJsonObject &data);

    const CacheFolder m_cache;
    const MasterDataFile m_masterData;
    const QString m_appVersion;
};
