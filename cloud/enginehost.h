#pragma once

#include "vocabulary.h"

#include <QString>

// What the engine asks of the application object that holds it and needs an answer to: the
// screen's lock state for the device report, the choice of the default printer among the ones
// the print service listed, and the queuing of a device report. Everything the engine only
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

protected:
    ~EngineHost() = default;
};
