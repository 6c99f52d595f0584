/*
 * Holds one process-wide notifier whose restart message is handed out once.
 */
#include "restartnotifier.h"

RestartNotifier *RestartNotifier::instance()
{
    static RestartNotifier notifier;
    return &notifier;
}

QString RestartNotifier::takeRestartMessage()
{
    QString message;
    message.swap(m_restartMessage);
    return message;
}
