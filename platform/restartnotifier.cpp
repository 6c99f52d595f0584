#include "restartnotifier.h"

RestartNotifier *RestartNotifier::instance()
{
    static RestartNotifier notifier;
    return &notifier;
}
