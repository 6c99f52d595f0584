// The ink point string of an ink file or a received page, parsed into strokes and drawn as
// every render does. The ink is drawn over a form of one pixel, which the renderer keeps at
// its size (a full page would make each input cost a page of memory to fill), and the page
// is not encoded: the output path lies in a folder that does not exist, so the render stops
// before writing.

#include "fuzztarget.h"
#include "inkrenderer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QString g_form;
QString g_outPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv, true);
    g_form = FuzzTarget::onePixelForm();
    g_outPath = FuzzTarget::scratchDir() + QStringLiteral("/missing/page.png");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString ink = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    parseInkPoints(g_outPath, ink, g_form, QString(), QJsonArray(), QJsonObject());
    return 0;
}
