/*
 * Checks host values strictly enough that they can never be read as an option or split into
 * arguments. Addresses and DNS names are tested first, and URLs are accepted only when their host
 * passes the same test.
 */
#include "outsidehosts.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace OutsideHosts {

bool isIpAddress(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text))
        return false;
    // Only the full forms: "1" or "10.1" are no addresses anybody means here.
    return address.protocol() == QAbstractSocket::IPv6Protocol || text.count(QLatin1Char('.')) == 3;
}

bool isHostName(const QString &text)
{
    // 253 characters is the longest DNS name; an empty text can't be a host.
    if (text.isEmpty() || text.size() > 253)
        return false;
    if (isIpAddress(text))
        return true;
    // Each label is 1 to 63 characters with no hyphen at either end, so "-x" can never look like
    // an option and "a-.b" fails.
    static const QRegularExpression label(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?")));
    QString name = text;
    // One trailing dot is allowed; "a..b" still fails because its empty label doesn't match.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

bool isServiceAddress(const QString &text)
{
    if (isHostName(text))
        return true;
    // Whitespace and control characters are refused before QUrl parses, so none of them reaches a
    // command line through a URL.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    // Other schemes are refused even when the URL is valid and its host is a proper name.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString host = url.host();
    // An IPv6 host is written in brackets in a URL; QUrl hands it back without them.
    return isHostName(host);
}

} // namespace OutsideHosts
