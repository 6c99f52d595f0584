/*
 * Derives names for shared IPC objects: a salted digest, and the temporary-folder file that Qt
 * keys its objects by.
 */
#include "keyhash.h"

#include <QDir>

QString generateKeyHash(const QString &key, const QString &salt, QCryptographicHash::Algorithm algorithm)
{
    QCryptographicHash hash(algorithm);
    hash.addData(key.toUtf8());
    hash.addData(salt.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString qtKeyFile(const QString &prefix, const QString &key)
{
    QString name = prefix;
    // Only the key's ASCII letters are kept: the key "orders-2" adds "orders", followed by the 40
    // hex digits of its SHA-1.
    for (const QChar ch : key) {
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')))
            name += ch;
    }
    name += QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    return QDir::tempPath() + QLatin1Char('/') + name;
}
