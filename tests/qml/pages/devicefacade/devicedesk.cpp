// What the device page tests need beside the real facade of RealFacadeHost, reached from QML as
// the singleton DeviceDesk (module "DeviceFacadeHost" 1.0): the fake device of tests/support
// (tools and scripts under the device root, which the facade's own back end runs) and a fake
// print service as the facility's default printer "Ward A".
#include "facadefixture.h"
#include "fakedevice.h"
#include "fakeprintservice.h"
#include "realfacadehost.h"
#include "residentfiles.h"
#include "tabletadapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QQmlEngine>

#include <memory>

namespace {

class DeviceDesk : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // After RealFacade.prepare(), before its start(): the fake device in the application
    // folder's device root with the link up on "Home", the networks "Ward" (saved, the default),
    // "Guest" (encrypted) and "Lobby" (open) in range and "Home" saved; the print service started.
    Q_INVOKABLE bool installDevice(QObject *host)
    {
        auto *real = qobject_cast<RealFacadeHost *>(host);
        if (!real || !real->fixture())
            return false;
        m_device = std::make_unique<FakeDevice>(real->fixture()->app);
        m_printService = std::make_unique<FakePrintService>();
        if (!m_device->install() || !m_printService->start())
            return false;
        m_device->answer(QStringLiteral("iwconfig"),
            "wlan0     IEEE 802.11  ESSID:\"Home\"\n          Link Quality=50/70  Signal level=-55 dBm\n");
        m_device->answer(QStringLiteral("getdefaultssid.sh"), "Ward\n");
        m_device->setScanFile(
            scanGroup(-40, true, "Ward") + scanGroup(-60, true, "Guest") + scanGroup(-75, false, "Lobby"));
        return saveNetwork(QStringLiteral("Ward")) && saveNetwork(QStringLiteral("Home"));
    }

    // After the facade started: the facility's printers as the care server last sent them (the
    // print service as "Ward A"), read again by the facade.
    Q_INVOKABLE bool servePrinters(QObject *facade, const QString &dataDir) const
    {
        auto *adapter = qobject_cast<TabletAdapter *>(facade);
        if (!adapter || !m_printService)
            return false;
        const QJsonObject printer { { QStringLiteral("machine_no"), QStringLiteral("DM-1") },
            { QStringLiteral("ip_address"), QStringLiteral("127.0.0.1") },
            { QStringLiteral("port"), QString::number(m_printService->port()) },
            { QStringLiteral("tag_name"), QStringLiteral("Ward A") } };
        if (!ResidentFiles::saveEncrypted(dataDir + QStringLiteral("localPrint.jbin"),
                ResidentFiles::envelope(QStringLiteral("printServiceData"), QJsonArray { printer })))
            return false;
        adapter->getLocalPrintUpdate(false);
        return true;
    }

    Q_INVOKABLE void stop()
    {
        m_device.reset();
        m_printService.reset();
    }

    // The calls of a device tool as the fake device recorded them, in order; scriptCalls: the
    // scripts the device's sh ran, e.g. "/home/olvenra/scripts/disconnectwifi.sh".
    Q_INVOKABLE QStringList calls(const QString &tool) const
    {
        return m_device ? m_device->calls(tool) : QStringList();
    }
    Q_INVOKABLE QStringList scriptCalls(const QString &script) const
    {
        return calls(QStringLiteral("sh")).filter(QStringLiteral("/") + script);
    }
    Q_INVOKABLE void clearCalls() const
    {
        if (m_device)
            m_device->clearCalls();
    }
    Q_INVOKABLE void answer(const QString &tool, const QString &out) const
    {
        if (m_device)
            m_device->answer(tool, out.toUtf8());
    }
    Q_INVOKABLE bool networkSaved(const QString &ssid) const
    {
        return m_device && QFile::exists(savedNetworkFile(ssid));
    }

    // The pages the print service received: the file name of each upload, in order.
    Q_INVOKABLE QStringList printedFiles() const
    {
        QStringList names;
        if (m_printService) {
            for (const FakePrintService::Request &request : m_printService->requests())
                names << (request.parts.isEmpty() ? QString() : request.parts.first().fileName);
        }
        return names;
    }
    Q_INVOKABLE QString printRequestPath(int index) const
    {
        return m_printService && index < m_printService->requestCount()
            ? m_printService->requests().at(index).path
            : QString();
    }

private:
    // One network of the scan file in its three lines, as the scan script writes it.
    static QByteArray scanGroup(int dbm, bool encrypted, const char *name)
    {
        return QStringLiteral("          Quality=40/70  Signal level=%1 dBm  \n"
                              "          Encryption key:%2\n          ESSID:\"%3\"\n")
            .arg(dbm)
            .arg(QLatin1String(encrypted ? "on" : "off"), QLatin1String(name))
            .toUtf8();
    }

    QString savedNetworkFile(const QString &ssid) const
    {
        return m_device->path(QStringLiteral("/home/olvenra/data/wifi/")) + ssid + QStringLiteral(".wpa");
    }

    bool saveNetwork(const QString &ssid) const
    {
        QDir().mkpath(m_device->path(QStringLiteral("/home/olvenra/data/wifi")));
        QFile file(savedNetworkFile(ssid));
        return file.open(QIODevice::WriteOnly);
    }

    std::unique_ptr<FakeDevice> m_device;
    std::unique_ptr<FakePrintService> m_printService;
};

void registerDeviceDesk()
{
    qmlRegisterSingletonType<DeviceDesk>("DeviceFacadeHost", 1, 0, "DeviceDesk",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new DeviceDesk; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerDeviceDesk)

#include "devicedesk.moc"
