#pragma once

#include "processitem.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QString>

// What one care-server reply brought: its JSON envelope, and whether it counts as a network
// error. The login check counts only a transport failure (no answer at all) as one: a server that
// answers with an error status has refused the login, and must not let the user in as if offline.
struct ArrivedReply
{
    QJsonDocument document;
    QJsonObject data; // "responseData"
    QString message; // "message"
    bool networkError = false;
    // Not a network error, no error status, and "success" is "yes".
    bool accepted = false;
    // Any error, also an answer with an error status, and its HTTP status (0 without an answer).
    bool replyError = false;
    int httpStatus = 0;
    QString errorString;
    // What the request carried as its user attribute (the device report's unlock role).
    QString requestTag;
};

// Reads a finished reply of a queued call; the reply stays the caller's.
class ReplyReader
{
public:
    static ArrivedReply read(QNetworkReply *reply, APIPROCESS process);
};
