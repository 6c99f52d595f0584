#pragma once

#include "vocabulary.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

// One queued order upload: a prescription page or one page of an admission book.
struct TRANSACTION_ITEM
{
    QNetworkRequest request; // URL, headers and TLS configuration
    QByteArray body; // form-encoded body
    TRANSACTION_TYPE type = PRESCRIPTION;
    QString path; // committed ink file of the page that is sent
    QString orderId; // "page_info_code" of a prescription page, "book_no" of an admission page
    QJsonObject bookCover; // always empty in the queue
    QJsonArray bookPages; // always empty in the queue
    bool isLastPage = false; // last page of its admission book
    bool resend = false; // resend of an archived order
    int retries = 0; // failed replies of this item
    // Size of the committed ink file whose text the body carries (-1: not known). Ink
    // committed after the order was built must not be deleted with it.
    qint64 committedSize = -1;
};
