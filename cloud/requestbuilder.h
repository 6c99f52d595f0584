#pragma once

#include "processitem.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

#include <functional>

// The request of one queued call; send false for the processes that send nothing.
struct BuiltRequest
{
    bool send = false;
    QNetworkRequest request;
    QByteArray method;
    QByteArray body;
    int timeoutMs = 0;
};

// What a request carries besides its queued item: the engine's values, and lookups of the
// settings, the statistics and the host's answers, asked only by the processes that send them.
struct RequestContext
{
    QString appVersion;
    QString appVersionType;
    bool online = false; // the transfer bound applies to every call while online
    QString lastSyncDate; // TIME_STAMP_DISP_FORMAT
    QJsonObject storageInfo;
    int batteryPercentage = 0;
    bool batteryCharging = false;
    bool restartNotReported = false;
    int unlockAttempts = 0;
    QString lockTime;
    QJsonObject profileInfo;
    QString resetEmail;
    QString resetCode;
    std::function<QString(SettingsKeys)> setting;
    std::function<QString(StatisticsKeys)> statistic;
    std::function<QString()> lockStatus;
    std::function<QJsonArray()> residentSummaries;
};

// Builds the care-server request of a queued call: action word, method, query or body items in
// order, headers and transfer time-out. The URL and the identity headers are the envelope's
// (careserverrequest.h); everything else comes from the item and the context.
class RequestBuilder
{
public:
    explicit RequestBuilder(const RequestContext &context)
        : m_context(context)
    {
    }

    BuiltRequest build(const processItem &item) const;

private:
    RequestContext m_context;
};
