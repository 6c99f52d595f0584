// A page's ink as the care server sent it: the order details of a page stored encrypted in
// "forms/<page code>.jbin", its "file_data" read back, joined with the page's own ink and
// drawn as the order manager's renders do (over a form of one pixel; the render stops before
// writing, its output folder does not exist).
//
// The input is the body of the server's order-details reply, stored as the tablet stores it.

#include "devicestores.h"
#include "filemanager.h"
#include "fuzztarget.h"
#include "inkpoints.h"
#include "inkrenderer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {
QString g_form;
QString g_outPath;
QString g_details;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv, true);
    FuzzTarget::installDeviceStores();
    g_form = FuzzTarget::onePixelForm();
    g_outPath = FuzzTarget::scratchDir() + QStringLiteral("/missing/page.png");
    QDir().mkpath(FuzzTarget::dataDir() + QStringLiteral("forms"));
    g_details = FuzzTarget::dataDir() + QStringLiteral("forms/PIC1.jbin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    QFile::remove(g_details);
    if (!reply.isEmpty() && !FileManager::saveFile(reply, g_details, true))
        return 0; // too long for the cipher: the tablet keeps no such file
    const QString serverInk = FileManager::readInkPointsFromFile(g_details, true);
    const QString ink = InkPoints::join(serverInk, QStringLiteral(",10 10,20 20"));
    parseInkPoints(g_outPath, ink, g_form, QString(), QJsonArray(), QJsonObject());
    return 0;
}
