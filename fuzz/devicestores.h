#pragma once

// What the targets that run the tablet's own components need of the application: the
// settings and statistics stores of a private application folder, installed as the
// process-wide ones, with the device identity that the local-file cipher derives its key from.

#include "vocabulary.h"

#include <QString>

namespace FuzzTarget {

// Made at the first call in "<scratch>/app"; the stores live as long as the process.
void installDeviceStores();
// "<scratch>/app/data/", the data folder of the order manager and the command runner.
QString dataDir();
// Removes the data folder and everything in it, and makes it again empty.
void emptyDataDir();
void setDeviceSetting(SettingsKeys key, const QString &value);

} // namespace FuzzTarget
