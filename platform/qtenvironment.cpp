#include "qtenvironment.h"

#include <QByteArray>
#include <QtGlobal>

void setupQtEnvironment()
{
#ifdef VARDEON_DEVICE_BUILD
    qputenv("QMLSCENE_DEVICE", QByteArrayLiteral("epaper"));
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("epaper:enable_fonts"));
    qputenv("QT_QPA_EVDEV_TOUCHSCREEN_PARAMETERS", QByteArrayLiteral("rotate=180"));
    qputenv("QT_QPA_GENERIC_PLUGINS", QByteArrayLiteral("evdevtablet"));
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
#else
    // The input plugins of the tablet would grab this machine's own input devices, and its
    // scene-graph and platform plugins do not exist here, so none of those are selected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
            qEnvironmentVariableIsEmpty("DISPLAY") ? QByteArrayLiteral("offscreen")
                                                   : QByteArrayLiteral("xcb"));
    qputenv("QT_QUICK_BACKEND", QByteArrayLiteral("software"));
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", QByteArrayLiteral("1"));
#endif
}
