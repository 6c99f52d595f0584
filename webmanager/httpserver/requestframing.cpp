#include "requestframing.h"

#include <limits>

RequestFraming::RequestFraming(
    const QList<QByteArray> &contentLengths, const QList<QByteArray> &transferEncodings)
{
    if (!transferEncodings.isEmpty()) {
        m_unambiguous = contentLengths.isEmpty() && isChunkedOnly(transferEncodings);
        m_chunked = m_unambiguous;
    } else {
        m_unambiguous = lengthsAgree(contentLengths);
    }
}

// Every value (a line may hold a list) is a plain decimal number, and all are the same number.
bool RequestFraming::lengthsAgree(const QList<QByteArray> &contentLengths)
{
    QByteArray first;
    for (const QByteArray &line : contentLengths) {
        for (const QByteArray &item : line.split(',')) {
            QByteArray value = item.trimmed();
            if (value.isEmpty())
                return false;
            for (const char c : value) {
                if (c < '0' || c > '9')
                    return false;
            }
            // The same number however many leading zeros it is written with.
            while (value.size() > 1 && value.startsWith('0'))
                value.remove(0, 1);
            if (first.isNull())
                first = value;
            else if (value != first)
                return false;
        }
    }
    if (!first.isNull())
        m_contentLength = first.size() > 18 ? std::numeric_limits<qint64>::max() : first.toLongLong();
    return true;
}

// The one coding the server reads is chunked, given once.
bool RequestFraming::isChunkedOnly(const QList<QByteArray> &transferEncodings)
{
    return transferEncodings.size() == 1 && transferEncodings.first().trimmed().toLower() == "chunked";
}
