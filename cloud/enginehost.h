#pragma once

#include "vocabulary.h"

#include <QJsonArray>
#include <QString>

// What the engine asks of the application object that holds it and needs an answer to: the
// screen's lock state for the device report, the choice of the default printer among the ones
// the print service listed, the queuing of a device report, and the residents of the list (a
// resident's request names the resident's unit). Everything the engine only
// announces goes out as a signal instead.
class EngineHost
{
public:
    // The lock state as the device report sends it ("0", "1", ...).
    virtual QString getLockStatus() = 0;
    // Makes printerName (or the first printer listed) the default; false when none is listed.
    virtual bool setDefaultPrinter(QString printerName) = 0;
    // Queues a device report; false when the device is not configured.
    virtual bool updateDeviceHealth(Priority priority) = 0;
    // The residents of the list as the server summarised them ("patient_code", "unit_code", ...).
    virtual QJsonArray residentSummaries() = 0;

protected:
    ~EngineHost() = default;
};
