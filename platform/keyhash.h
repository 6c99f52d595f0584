#pragma once

#include <QCryptographicHash>
#include <QString>

// Lower-case hexadecimal digest of the UTF-8 bytes of key followed by those of salt: the names
// of the shared-memory segments and system semaphores that the programs and the updater share.
QString generateKeyHash(const QString &key, const QString &salt, QCryptographicHash::Algorithm algorithm);

// The file whose inode names the system object that Qt makes for key when no native key is
// given: prefix "qipc_sharedmemory_" for a QSharedMemory, "qipc_systemsem_" for a
// QSystemSemaphore, then the key's ASCII letters and the SHA-1 of the key, in the temporary folder.
QString qtKeyFile(const QString &prefix, const QString &key);
