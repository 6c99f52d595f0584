/*
 * Gives tests direct access to CloudApiEngine's private state through static accessors, relying on
 * the engine naming EngineProbe its friend. Most accessors return references, so a test can both
 * read and overwrite the queue, timer, code tables, reset fields and flags. The in-flight replies
 * and the paper codes come back as fresh lists.
 */
#pragma once

// The engine's state, as its tests read and set it: the engine keeps its data private and names
// this class its friend.

#include "cloudapiengine.h"

class EngineProbe
{
public:
    static RMQueue<processItem> &queue(CloudApiEngine &e) { return e.apiQueue; }
    static QList<QNetworkReply *> repliesInFlight(const CloudApiEngine &e)
    {
        // keys() lists the reply pointers at call time; later changes to the map do not show in
        // the returned list.
        return e.runningProcesses.keys();
    }
    static QTimer &queueTimer(CloudApiEngine &e) { return e.apiQueueTimer; }
    static QMap<QString, QString> &storeCodes(CloudApiEngine &e) { return e.referenceData.m_storeCodes; }
    static QMap<QString, QString> &facilityCodes(CloudApiEngine &e)
    {
        return e.referenceData.m_facilityCodes;
    }
    static QMap<QString, QString> &unitCodes(CloudApiEngine &e) { return e.referenceData.m_unitCodes; }
    static const CacheFolder &cache(const CloudApiEngine &e) { return e.m_cache; }
    static QString &resetEmail(CloudApiEngine &e) { return e.forgotPasswordEmail; }
    static QString &resetCode(CloudApiEngine &e) { return e.forgotPasswordOtp; }
    static QString &lockTime(CloudApiEngine &e) { return e.lockTime; }
    static bool &restartNotReported(CloudApiEngine &e) { return e.restartNotReported; }
    static bool &newVersionDownloading(CloudApiEngine &e) { return e.m_newVersionDownloading; }
    static QStringList paperCodes(const CloudApiEngine &e)
    {
        // The order is the prescription type, then the version and type of the first admission,
        // then those of the second.
        const PaperTypes::Admission admission = e.papers.admission();
        return { e.papers.prescriptionType(), admission.version1, admission.type1, admission.version2,
            admission.type2 };
    }
};
