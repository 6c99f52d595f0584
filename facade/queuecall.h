#pragma once

#include "vocabulary.h"

#include <QString>

#include <functional>

// Queues one care-server call (the engine's addProcess); false when an equal call already waits.
using QueueCall
    = std::function<bool(Priority, APIPROCESS, const QString &, const QString &, const QString &)>;
