#pragma once

// The files the configuration and users replies leave in the data folder, written the way the
// engine writes them (encrypted under the device key of the settings store), for the tests of
// login, unlock and access levels; the master PINs also as the text a stand-in care server sends.

#include "filemanager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QString>

namespace SessionFiles {

inline QString encrypted(const QString &text)
{
    return QString::fromLatin1(FileManager::encryptData(text.toUtf8()));
}

// A password as the users file keeps it: its lower-case hex MD5.
inline QString passwordHash(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

// A users.jbin record; the PIN is stored encrypted and the password as its MD5.
inline QJsonObject user(const QString &name, const QString &code, const QString &roleGroup,
    const QString &roleCode, const QString &pin, const QString &passwordMd5)
{
    return QJsonObject { { QStringLiteral("username"), name }, { QStringLiteral("user_code"), code },
        { QStringLiteral("role_group_code"), roleGroup }, { QStringLiteral("role_code"), roleCode },
        { QStringLiteral("role_type"), QStringLiteral("TYPE-") + code },
        { QStringLiteral("pin"), encrypted(pin) }, { QStringLiteral("password"), passwordMd5 },
        { QStringLiteral("name"), QStringLiteral("Name of ") + name },
        { QStringLiteral("phone"), QStringLiteral("+15550100") },
        { QStringLiteral("user_email"), name + QStringLiteral("@example.org") } };
}

inline bool writeUsers(const QString &dataDir, const QJsonArray &users)
{
    const QJsonObject reply { { QStringLiteral("success"), QStringLiteral("yes") },
        { QStringLiteral("responseData"), QJsonObject { { QStringLiteral("userData"), users } } } };
    return FileManager::saveJson(QJsonDocument(reply), dataDir + QStringLiteral("users.jbin"), true);
}

// The master PINs {role group, role code, PIN} as the configuration reply's "masterData" text:
// the whole array encrypted, each PIN encrypted again.
inline QString masterPinsText(const QList<QStringList> &records)
{
    QJsonArray array;
    for (const QStringList &r : records) {
        array.append(QJsonObject { { QStringLiteral("role_group_code"), r.value(0) },
            { QStringLiteral("role_code"), r.value(1) }, { QStringLiteral("pin"), encrypted(r.value(2)) } });
    }
    return encrypted(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// MasterData.bin holds the "masterData" text as received.
inline bool writeMasterPins(const QString &dataDir, const QList<QStringList> &records)
{
    return FileManager::saveFile(
        masterPinsText(records).toLatin1(), dataDir + QStringLiteral("MasterData.bin"), false);
}

// menuAccess.jbin: {role group: {feature: permission}} in the given order.
inline bool writeMenuAccess(const QString &dataDir, const QList<QPair<QString, QJsonObject>> &groups)
{
    QJsonArray array;
    for (const auto &group : groups) {
        QJsonArray features;
        for (auto it = group.second.begin(); it != group.second.end(); ++it) {
            features.append(QJsonObject {
                { QStringLiteral("feature_code"), it.key() }, { QStringLiteral("permission"), it.value() } });
        }
        array.append(QJsonObject { { QStringLiteral("role_group_code"), group.first },
            { QStringLiteral("feature_list"), features } });
    }
    return FileManager::saveJson(QJsonDocument(array), dataDir + QStringLiteral("menuAccess.jbin"), true);
}

inline bool writeSupportContacts(const QString &dataDir, const QList<QPair<QString, QString>> &contacts)
{
    QJsonArray array;
    for (const auto &c : contacts) {
        array.append(QJsonObject { { QStringLiteral("system_param_desc"), c.first },
            { QStringLiteral("system_param_value"), c.second } });
    }
    return FileManager::saveJson(
        QJsonDocument(array), dataDir + QStringLiteral("SystemSupportData.jbin"), true);
}

// conf/Vardeon_device.ini with the super user's PIN (nothing written for a null pin).
inline void provisionSuperUserPin(const QString &appDir, const QString &pin)
{
    const QString path = appDir + QStringLiteral("/conf/Vardeon_device.ini");
    QFile::remove(path);
    if (pin.isNull())
        return;
    QDir().mkpath(appDir + QStringLiteral("/conf"));
    QSettings device(path, QSettings::IniFormat);
    device.setValue(QStringLiteral("login/superUserPin"), pin);
}

} // namespace SessionFiles
