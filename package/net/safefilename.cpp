/*
 * Checks names that come from the server before they become part of a local path, and picks the
 * supported file ending of a URL's path.
 */
#include "safefilename.h"

#include "vocabulary.h"

#include <QUrl>

namespace SafeFileName {

bool isSafe(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0))
        && !name.startsWith(QLatin1Char('.'));
}

QString extensionOf(const QString &url)
{
    const QString path = QUrl(url).path();
    QString best;
    // A longer matching ending such as ".tar.gz" wins over a shorter one. A path that is nothing
    // but the ending is not counted, and the URL's query plays no part.
    for (const QString &type : SupportedFileTypes) {
        if (path.endsWith(type) && path.size() > type.size() && type.size() > best.size())
            best = type;
    }
    return best;
}

} // namespace SafeFileName
