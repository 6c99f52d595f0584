/*
 * Builds, inside a temporary folder, the two program folders of a tablet installation and writes
 * the tablet application's configuration files into them. The constructor creates every folder
 * first, so each writer can assume its target folder exists, and all paths are derived from
 * root(). Settings and master data go through writeFileBytes, and statistics go through QSettings.
 * Master data is encrypted under the class's fixed Uuid and Mac constants.
 */
#include "tabletlayout.h"

#include "cipher.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

TabletLayout::TabletLayout()
{
    QDir().mkpath(webManagerDir());
    QDir().mkpath(tabletDir() + QStringLiteral("/conf"));
    QDir().mkpath(tabletDir() + QStringLiteral("/data"));
    QDir().mkpath(tabletDir() + QStringLiteral("/logs"));
}

QString TabletLayout::webManagerDir() const
{
    return root() + QStringLiteral("/VardeonWebManager/bin");
}

QString TabletLayout::tabletDir() const
{
    return root() + QStringLiteral("/Vardeon/bin");
}

bool TabletLayout::writeSettings(const QMap<QString, QString> &extra) const
{
    // The device keys are inserted after the caller's values, so a UUID_CODE or WIFI_MAC_ADDRESS
    // in extra is replaced. QMap iterates in key order, so the lines come out sorted: extra
    // {MOBILE_URL: u} gives MOBILE_URL::u, then UUID_CODE::..., then WIFI_MAC_ADDRESS::...
    QMap<QString, QString> values = extra;
    values.insert(QStringLiteral("UUID_CODE"), QString::fromLatin1(Uuid));
    values.insert(QStringLiteral("WIFI_MAC_ADDRESS"), QString::fromLatin1(Mac));
    QByteArray text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += (it.key() + QStringLiteral("::") + it.value()).toUtf8() + '\n';
    return writeFileBytes(tabletDir() + QStringLiteral("/conf/Vardeon.cbin"), text);
}

bool TabletLayout::writeStatistics(const QMap<QString, QString> &values) const
{
    QSettings stats(tabletDir() + QStringLiteral("/conf/Vardeon_stats.ini"), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // A null QString removes the key, while an empty but non-null one is stored as an empty
        // value.
        if (it.value().isNull())
            stats.remove(it.key());
        else
            stats.setValue(it.key(), it.value());
    }
    // sync() writes the file now, so status() reports the outcome of this write before the
    // function returns.
    stats.sync();
    return stats.status() == QSettings::NoError;
}

bool TabletLayout::writeMasterData(const QList<QPair<QString, QByteArray>> &users) const
{
    return writeMasterDataRaw(masterDataText(users));
}

QByteArray TabletLayout::masterDataText(const QList<QPair<QString, QByteArray>> &users)
{
    const QString uuid = QString::fromLatin1(Uuid);
    const QString mac = QString::fromLatin1(Mac);
    QJsonArray array;
    for (const auto &user : users) {
        QJsonObject object { { QStringLiteral("role_name"), user.first },
            { QStringLiteral("user_code"), QStringLiteral("U1") } };
        // Only a null byte array leaves out "pin"; an empty, non-null one is still encrypted and
        // stored.
        if (!user.second.isNull())
            object.insert(QStringLiteral("pin"),
                QString::fromLatin1(Cipher::data_double_encrypt(uuid, mac, user.second)));
        array.append(object);
    }
    // The array is serialised compactly and encrypted as a whole, after each PIN has already been
    // encrypted on its own.
    return Cipher::data_double_encrypt(uuid, mac, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool TabletLayout::writeMasterDataRaw(const QByteArray &content) const
{
    // Writes the bytes unchanged, so a test can also store content that masterDataText did not
    // make.
    return writeFileBytes(tabletDir() + QStringLiteral("/data/MasterData.bin"), content);
}
