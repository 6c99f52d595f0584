// The reader of the tablet's encrypted files, as it reads the master data that the care
// server sent (the cached facilities, units, users, dashboard ...).
//
// The first byte of an input chooses what the file holds:
//   even  the rest of the input, as it is: a file damaged, cut short, or of another device
//   odd   the rest of the input encrypted under this device's key: any text that passes
//         authentication
// The file is read as a JSON document and as text, as the cache and the file readers do.

#include "cipher.h"
#include "devicestores.h"
#include "filemanager.h"
#include "fuzztarget.h"
#include "storeaccess.h"

#include <QFile>

namespace {
QString g_file;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    FuzzTarget::installDeviceStores();
    g_file = FuzzTarget::dataDir() + QStringLiteral("houseFacilities.jbin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    QByteArray content = rest;
    if (data[0] & 1) {
        content = Cipher::data_double_encrypt(setting(UUID_CODE), setting(WIFI_MAC_ADDRESS), rest);
        if (content.isEmpty() && !rest.isEmpty())
            return 0; // too long to be encrypted: no such file is ever written
    }
    QFile file(g_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the file");
    file.close();

    FileManager::loadJson(g_file, true);
    const QString text = FileManager::readFile(g_file, true);
    const int end = rest.indexOf('\0');
    if ((data[0] & 1) && text != QString::fromUtf8(end < 0 ? rest : rest.left(end)))
        qFatal("a file encrypted here did not read back as its text");
    return 0;
}
