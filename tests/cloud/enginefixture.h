#pragma once

// What every engine test needs: a temporary program folder with the two stores, the fake care
// server, and an engine whose facade half records what the engine asked of it.

#include "cloudapiengine.h"
#include "engineprobe.h"
#include "epaperstats.h"
#include "fakecareserver.h"
#include "rmusersettings.h"
#include "tempappdir.h"

#include <QDebug>
#include <QList>
#include <QPair>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QStringList>

class RecordingEngine : public CloudApiEngine, public EngineHost
{
    Q_OBJECT
public:
    RecordingEngine()
    {
        setHost(this);
        // What the facade's connection table makes for the engine itself: the queue starts at
        // once, and the replies reach the dispatch.
        connect(this, &CloudApiEngine::forceApiQueueStart, this, &CloudApiEngine::onForceApiQueueStart);
        connect(&network(), &QNetworkAccessManager::finished, this, &RecordingEngine::processFinished);
        // What the engine tells the facade, recorded.
        connect(this, &CloudApiEngine::cloudStateReported, this,
            [this](CloudState state) { states.append(state); });
        auto record = [this](const QString &call) { calls << call; };
        connect(this, &CloudApiEngine::userValidated, this,
            [record] { record(QStringLiteral("userValidatedSuccessfully")); });
        connect(this, &CloudApiEngine::usersRefreshed, this,
            [record] { record(QStringLiteral("updateUserProfilePage")); });
        connect(this, &CloudApiEngine::centralUpdateSwitched, this,
            [record](bool on) { record(QStringLiteral("centralUpdate:%1").arg(on)); });
        connect(this, &CloudApiEngine::centralPrintSwitched, this,
            [record](bool on) { record(QStringLiteral("centralPrint:%1").arg(on)); });
        connect(this, &CloudApiEngine::residentListPageStored, this, [record](const QString &page) {
            record(QStringLiteral("prepareResidentList:%1:true").arg(page));
            record(QStringLiteral("getResidentsPage:%1").arg(page.toInt()));
        });
        connect(
            this, &CloudApiEngine::residentRecordArrived, this, [record](const QJsonDocument &, Priority p) {
                record(QStringLiteral("parseResidentDetail:%1").arg(int(p)));
            });
        connect(this, &CloudApiEngine::orderPageArrived, this,
            [record] { record(QStringLiteral("parseOrderDetails")); });
        connect(this, &CloudApiEngine::nextPrevPagesArrived, this,
            [record](const QJsonDocument &, const QString &code) {
                record(QStringLiteral("parseNextPrev:") + code);
            });
        connect(this, &CloudApiEngine::binderAdmissionsArrived, this,
            [record] { record(QStringLiteral("prepareBinderAdmission")); });
        connect(this, &CloudApiEngine::binderPrescriptionsArrived, this,
            [record] { record(QStringLiteral("prepareBinderPrescription")); });
        connect(this, &CloudApiEngine::binderViewerArrived, this,
            [record] { record(QStringLiteral("prepareBinderViewer")); });
        connect(this, &CloudApiEngine::luCodesArrived, this,
            [this](const QVector<LuCodeRow> &rows) { luRows = rows; });
    }

    QList<CloudState> states;
    QStringList calls; // facade operations the engine called, with their arguments
    QVector<LuCodeRow> luRows;

    // The host's answers: the stored lock state, printers and reports recorded.
    QString getLockStatus() override { return statistic(LOCK_STATUS); }
    bool setDefaultPrinter(QString name) override
    {
        calls << QStringLiteral("setDefaultPrinter:") + name;
        return true;
    }
    bool updateDeviceHealth(Priority p) override
    {
        calls << QStringLiteral("updateDeviceHealth:%1").arg(int(p));
        return true;
    }
    QJsonArray residentSummaries() override { return summaries; }
    QJsonArray summaries; // the resident list the host answers with

    // Test access to the engine's state.
    using CloudApiEngine::buildRequest;
    using CloudApiEngine::dataPath;
    using CloudApiEngine::loadCache;
    using CloudApiEngine::saveCache;
    using CloudApiEngine::waitForCacheWrites;
    RMQueue<processItem> &queue() { return EngineProbe::queue(*this); }
    QList<QNetworkReply *> repliesInFlight() const { return EngineProbe::repliesInFlight(*this); }
    QTimer &queueTimer() { return EngineProbe::queueTimer(*this); }
    QMap<QString, QString> &storeCodeMap() { return EngineProbe::storeCodes(*this); }
    QMap<QString, QString> &facilityMap() { return EngineProbe::facilityCodes(*this); }
    QString &email() { return EngineProbe::resetEmail(*this); }
    QString &otp() { return EngineProbe::resetCode(*this); }
    bool &restartFlag() { return EngineProbe::restartNotReported(*this); }
    QString &lock() { return EngineProbe::lockTime(*this); }
    bool &versionDownloading() { return EngineProbe::newVersionDownloading(*this); }
    QStringList paperCodes() const { return EngineProbe::paperCodes(*this); }
    void runScheduler() { QMetaObject::invokeMethod(this, "startNextProcess", Qt::DirectConnection); }
};

// A fresh program folder with its stores and a started fake server; the engine comes last so it
// sees the folder.
class EngineFixture
{
public:
    // How long a round trip to the fake server is awaited: a TLS exchange of an instrumented build
    // on a busy two-core machine takes longer than QSignalSpy's 5 s (the wait ends with the signal).
    static constexpr int RoundTripWaitMs = 15000;

    explicit EngineFixture(FakeCareServer::Certificate certificate = FakeCareServer::Certificate::Trusted)
    {
        epaper_settings = RMUserSettings::instance();
        epaper_stats
            = new EPaperStats(app.filePath(QStringLiteral("conf/Vardeon_stats.ini")), QSettings::IniFormat);
        started = server.start(certificate);
        set(MOBILE_URL, server.url().toString());
        set(UUID_CODE, QStringLiteral("uuid-1"));
        set(WIFI_MAC_ADDRESS, QStringLiteral("aa:bb:cc:dd:ee:ff"));
        engine.reset(new RecordingEngine);
        // The folders the facade makes at its start for the engine's cache files and downloads.
        for (const char *folder : { "residents", "UserGuide" })
            makePrivateDirectory(engine->dataDirectory() + QLatin1String(folder));
        engine->setProperty("lastInternetDown", INTERNET_CONNECTED_TEXT);
    }
    ~EngineFixture()
    {
        engine.reset();
        delete epaper_stats;
        epaper_stats = nullptr;
        delete epaper_settings; // the next instance() builds a fresh store
        epaper_settings = nullptr;
    }

    static void set(SettingsKeys key, const QString &value)
    {
        (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)] = value;
    }
    static QString get(SettingsKeys key) { return (*epaper_settings)[SETTINGS_KEYS_TO_STR.value(key)]; }
    static QString stat(StatisticsKeys key)
    {
        return epaper_stats->value(STATISTICS_KEYS_TO_STR.value(key)).toString();
    }
    static void setStat(StatisticsKeys key, const QString &v)
    {
        epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(key), v);
    }

    // Queues one call and waits until its reply has been handled.
    bool call(Priority priority, APIPROCESS process, const QString &a1 = QString(),
        const QString &a2 = QString(), const QString &a3 = QString())
    {
        QSignalSpy done(engine.data(), &CloudApiEngine::apiResponseReceived);
        if (!engine->addProcess(priority, process, a1, a2, a3))
            return false;
        if (done.count() == 0 && !done.wait(RoundTripWaitMs))
            return false;
        // The reply's cache files are written off the GUI thread: on the disk once this returns.
        engine->waitForCacheWrites();
        return true;
    }

    // Two calls the server never answers take both request slots, so later calls stay queued
    // where a test can read them. Their first argument starts with "busy".
    void holdBothSlots()
    {
        server.setDefaultResponse(FakeCareServer::Response::hanging());
        QSignalSpy received(&server, &FakeCareServer::requestReceived);
        engine->addProcess(High, USERS, QStringLiteral("busy1"), QString());
        engine->addProcess(High, USERS, QStringLiteral("busy2"), QString());
        while (received.count() < 2) {
            if (!received.wait(RoundTripWaitMs)) {
                qWarning() << "only" << received.count() << "of the two held calls reached the server";
                return;
            }
        }
    }

    TempAppDir app;
    FakeCareServer server;
    bool started = false;
    QScopedPointer<RecordingEngine> engine;
};
