#pragma once

#include <QCryptographicHash>
#include <QString>

// Lower-case hexadecimal digest of the UTF-8 bytes of key followed by those of salt: the names
// of the shared-memory segments and system semaphores that the programs and the updater share.
QString generateKeyHash(const QString &key, const QString &salt, QCryptographicHash::Algorithm algorithm);
