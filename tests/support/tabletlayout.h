#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// The folders of an installed tablet as the web manager sees them, in a temporary folder:
//   <root>/VardeonWebManager/bin   the web manager's program folder
//   <root>/Vardeon/bin             the tablet application's, with conf/, data/ and logs/
// Writes the tablet application's settings, statistics and encrypted master data.
class TabletLayout
{
public:
    static constexpr const char *Uuid = "5b6f0c7e-test-uuid-0001";
    static constexpr const char *Mac = "AA:BB:CC:DD:EE:01";

    TabletLayout();
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString webManagerDir() const;
    QString tabletDir() const;

    // "Vardeon.cbin" with the device keys (UUID_CODE, WIFI_MAC_ADDRESS) and extra values.
    bool writeSettings(const QMap<QString, QString> &extra = {}) const;
    // "Vardeon_stats.ini"; a null value removes the key.
    bool writeStatistics(const QMap<QString, QString> &values) const;
    // "MasterData.bin": the users (role_name, pin), each PIN and the whole array encrypted
    // under the device keys as the tablet application stores them.
    bool writeMasterData(const QList<QPair<QString, QByteArray>> &users) const;
    // The same as the text of the care server's "masterData", which the tablet stores as it came.
    static QByteArray masterDataText(const QList<QPair<QString, QByteArray>> &users);
    bool writeMasterDataRaw(const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
};
