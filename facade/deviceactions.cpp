#include "deviceactions.h"

#include <QtGlobal>

#include <cmath>

namespace DeviceActions {

QString batteryIcon(int level, bool charging)
{
    if (charging)
        return QStringLiteral("qrc:/Resources/icons/battery-charging.svg");
    const int step = qBound(5, int(std::floor(level / 5.0)) * 5, 100);
    return QStringLiteral("qrc:/Resources/icons/battery%1.png").arg(step);
}

UpdateStep updateStep(
    bool online, const QString &offered, const QString &running, const QString &lastDownloaded)
{
    if (!online)
        return UpdateStep::Refused;
    if (offered == QLatin1String("Software is up to date") || offered == running || offered == lastDownloaded)
        return UpdateStep::UpToDate;
    return UpdateStep::Download;
}

} // namespace DeviceActions
