// The ink point string of an ink file or a received page, parsed into strokes and drawn
// onto a blank page, as every render does. The page is not encoded: the output path lies in
// a folder that does not exist, so the render stops before writing.

#include "fuzztarget.h"
#include "inkrenderer.h"

#include <QJsonArray>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString outPath = FuzzTarget::scratchDir() + QStringLiteral("/missing/page.png");
    const QString ink = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    parseInkPoints(outPath, ink, QString(), QString(), QJsonArray(), QJsonObject());
    return 0;
}
