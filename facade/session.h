#pragma once

#include "cachefolder.h"
#include "masterdatafile.h"
#include "vocabulary.h"

#include <QJsonObject>
#include <QString>

// Who may use the tablet: the users' records left by the users reply, the master PINs of the
// device configuration, the super user's PIN provisioned on the device, the access levels of a
// role group, the unlock rules with their lock-down, and the lock-out texts.
//
// It reads the files of the data folder (through the engine's cache folder, which answers from
// memory for a file still to be written) and the device's configuration on every call and keeps
// no state: the facade holds the lock state and the attempt count. Secrets are compared in
// constant time and never logged.
class Session
{
public:
    Session(const CacheFolder &cache, const MasterDataFile &masterData);
    // The files as the data folder holds them.
    explicit Session(const QString &dataDir);

    // The record of users.jbin whose "username" equals userName exactly; empty when none.
    QJsonObject userRecord(const QString &userName) const;

    // The user's own PIN (a four-character secret is tried as the PIN first) or password. On a
    // match, *record receives the user's record.
    bool checkOwnSecret(const QString &userName, const QString &secret, QJsonObject *record) const;
    // The password alone (no PIN) of that user.
    bool checkPassword(const QString &userName, const QString &password) const;
    // A master PIN of MasterData.bin; on a match the role group and code of its record are set.
    bool checkMasterPin(const QString &pin, QString *roleGroup, QString *roleCode) const;

    // The login page: the support user with a four-character code is checked against the master
    // PINs, everyone else against their own record. The accepted user's record (for the support
    // user: user name, role group and role code) goes to *user.
    bool checkLogin(const QString &userName, const QString &password, QJsonObject *user) const;

    // The super user's PIN: "superUserPin" of the group "login" in conf/Vardeon_device.ini of the
    // tablet application's folder, four decimal digits. Empty while the device is not provisioned
    // (absent, empty or malformed value): then no PIN is the super user's.
    static QString superUserPin();

    struct Unlock
    {
        bool success = false;
        QString roleGroup;
        QString roleCode;
        // A locked-down device was opened by another role group than ordinary users: the device
        // report names that role.
        bool recordResetRole = false;
    };
    // The lock page's PIN for the logged-in user, with the attempts failed so far.
    Unlock unlock(const QString &pin, const QString &userName, int attempts) const;

    // {feature code: permission} of a role group from menuAccess.jbin: every feature "X" for the
    // super user (from the first record), the last matching record's list otherwise, and none
    // when no record matches. Factory reset and reconfiguration stay "N" unless the role's list
    // grants them.
    QJsonObject accessRoles(const QString &roleGroup) const;
    // Whether the features allow code: present and not "N".
    static bool grants(const QJsonObject &roles, const QString &featureCode);

    // The lock page's warning after attempts failures; current is kept from the fourth on.
    QString supportMessage(int attempts, const QString &current) const;

    // {name, phone, user_email, username} of the user, "N/A" for what the record lacks; empty when
    // the user has no record.
    QJsonObject profile(const QString &userName) const;

    static LockStatus lockStatus(bool screenLocked, int attempts);

    // Whether a role code is a doctor's ("NURDOC"): the pages offer a doctor's tools.
    static bool isDoctor(const QString &roleCode);

    // The profile and password form rules by EditableInfo value.
    static bool checkInfoValidity(const QString &text, int inputType);

    static const QString kFactoryResetFeature; // "SETTINGFACTRESET"
    static const QString kReconfigureFeature; // "SETTINGRECONFIG"

private:
    CacheFolder m_cache;
    MasterDataFile m_masterData;
};
