#pragma once

// The shared enumerations that travel through queued connections and signal spies.
#include "vocabulary.h"

#include <QMetaType>

Q_DECLARE_METATYPE(Priority)
Q_DECLARE_METATYPE(APIPROCESS)
Q_DECLARE_METATYPE(CloudState)
Q_DECLARE_METATYPE(ActivitySwitcher)
Q_DECLARE_METATYPE(ReconfigureTarget)
