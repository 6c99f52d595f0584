/*
 * Checks users' secrets against the cached user list and the encrypted master data, decides what a
 * lock-page PIN unlocks, and builds role permissions, profiles and the lock page's support text.
 * Stored PINs and the master data are decrypted under the UUID_CODE and WIFI_MAC_ADDRESS settings.
 * Passwords are compared in their Cipher::cipher_md5_encrypt form, and every comparison goes
 * through Cipher::hashEquals. unlock combines checkMasterPin, checkOwnSecret and superUserPin, and
 * accessRoles builds the map that grants reads.
 */
#include "session.h"

#include "cipher.h"
#include "datafiles.h"
#include "platformpaths.h"
#include "programfolders.h"
#include "rmusersettings.h"
#include "storeaccess.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QtDebug>

const QString Session::kFactoryResetFeature = QStringLiteral("SETTINGFACTRESET");
const QString Session::kReconfigureFeature = QStringLiteral("SETTINGRECONFIG");

namespace {

const QString kAppUserGroup = QStringLiteral("APP_USER");
const QString kNoData = QStringLiteral("No data available");

// The local-file cipher's text form, decrypted under the device key.
QString decryptText(const QString &encrypted)
{
    // Empty input gives empty text without calling the cipher.
    if (encrypted.isEmpty())
        return QString();
    return QString::fromUtf8(
        Cipher::data_double_decrypt(setting(UUID_CODE), setting(WIFI_MAC_ADDRESS), encrypted.toUtf8()));
}

} // namespace

Session::Session(const CacheFolder &cache, const MasterDataFile &masterData)
    : m_cache(cache)
    , m_masterData(masterData)
{
}

Session::Session(const QString &dataDir)
    : Session(CacheFolder(dataDir), MasterDataFile(CacheFolder(dataDir)))
{
}

QJsonObject Session::userRecord(const QString &userName) const
{
    // A missing users file gives an empty object, which every caller treats as an unknown user.
    if (!m_cache.exists(DataFiles::users))
        return QJsonObject();
    const QJsonArray users = m_cache.load(DataFiles::users)
                                 .object()
                                 .value(QStringLiteral("responseData"))
                                 .toObject()
                                 .value(QStringLiteral("userData"))
                                 .toArray();
    // The first record whose username matches exactly (case-sensitive) is returned.
    for (const QJsonValue &value : users) {
        const QJsonObject user = value.toObject();
        if (user.value(QStringLiteral("username")).toString() == userName)
            return user;
    }
    return QJsonObject();
}

bool Session::checkOwnSecret(const QString &userName, const QString &secret, QJsonObject *record) const
{
    qInfo() << "parseUsersJsonDocument_validatePassword";
    const QJsonObject user = userRecord(userName);
    if (user.isEmpty() || secret.isEmpty())
        return false;
    bool match = false;
    // Only four-character secrets are tried against the decrypted PIN. Any other length, or a PIN
    // mismatch, falls back to the password hash, so a four-character password still matches.
    if (secret.size() == 4) {
        const QString pin = decryptText(user.value(QStringLiteral("pin")).toString());
        match = !pin.isEmpty() && Cipher::hashEquals(pin, secret);
    }
    if (!match) {
        const QString stored = user.value(QStringLiteral("password")).toString();
        match = !stored.isEmpty()
            && Cipher::hashEquals(QString::fromLatin1(Cipher::cipher_md5_encrypt(secret)), stored);
    }
    // record is filled only on a match and is left untouched otherwise.
    if (match && record)
        *record = user;
    return match;
}

bool Session::checkPassword(const QString &userName, const QString &password) const
{
    const QString stored = userRecord(userName).value(QStringLiteral("password")).toString();
    return !stored.isEmpty() && !password.isEmpty()
        && Cipher::hashEquals(QString::fromLatin1(Cipher::cipher_md5_encrypt(password)), stored);
}

bool Session::checkMasterPin(const QString &pin, QString *roleGroup, QString *roleCode) const
{
    const QString stored = m_masterData.text();
    if (stored.isEmpty()) {
        qInfo() << "Master data is empty, can not validate pin code";
        return false;
    }
    if (pin.isEmpty())
        return false;
    // The master data decrypts to a JSON array of role records; text that does not parse gives an
    // empty array and so no match.
    const QJsonArray records = QJsonDocument::fromJson(decryptText(stored).toUtf8()).array();
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QString group = record.value(QStringLiteral("role_group_code")).toString();
        qInfo().noquote() << "role_group_code" << group;
        const QString recordPin = decryptText(record.value(QStringLiteral("pin")).toString());
        // The first record whose decrypted pin matches wins; records with no pin are skipped.
        if (recordPin.isEmpty() || !Cipher::hashEquals(recordPin, pin))
            continue;
        if (roleGroup)
            *roleGroup = group;
        if (roleCode)
            *roleCode = record.value(QStringLiteral("role_code")).toString();
        return true;
    }
    return false;
}

bool Session::checkLogin(const QString &userName, const QString &password, QJsonObject *user) const
{
    // The support user with a four-character password is checked only against the master PINs,
    // never against the user list. Its returned record holds just the name and the two role codes.
    // Other lengths fall through to checkOwnSecret.
    if (userName == SUPPORT_USER && password.size() == 4) {
        QString group;
        QString code;
        if (!checkMasterPin(password, &group, &code))
            return false;
        if (user) {
            *user = QJsonObject { { QStringLiteral("username"), userName },
                { QStringLiteral("role_code"), code }, { QStringLiteral("role_group_code"), group } };
        }
        return true;
    }
    return checkOwnSecret(userName, password, user);
}

QString Session::superUserPin()
{
    // The configuration folder comes from epaper_settings when that is set, otherwise from
    // ProgramFolders::own.
    const QString confDir = epaper_settings ? epaper_settings->confDir() : ProgramFolders::own().confDir();
    const QString path = confDir + QStringLiteral("/Vardeon_device.ini");
    if (!QFileInfo::exists(path))
        return QString();
    const QSettings device(path, QSettings::IniFormat);
    const QString pin = device.value(QStringLiteral("login/superUserPin")).toString().trimmed();
    // Exactly four ASCII digits; anything else, the empty value included, leaves no super-user
    // PIN.
    static const QRegularExpression fourDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}")));
    if (!fourDigits.match(pin).hasMatch()) {
        // The value itself is never logged.
        qWarning() << "superUserPin: the configured value is not four decimal digits, no super-user PIN";
        return QString();
    }
    return pin;
}

Session::Unlock Session::unlock(const QString &pin, const QString &userName, int attempts) const
{
    Unlock result;
    QString group;
    QString code;
    // All three checks run before any decision. A super-user match overrides the roles found by
    // the other two.
    const bool master = checkMasterPin(pin, &group, &code);
    QJsonObject user;
    const bool own = checkOwnSecret(userName, pin, &user);
    const QString superPin = superUserPin();
    if (!superPin.isEmpty() && Cipher::hashEquals(pin, superPin)) {
        group = SUPER_USER;
        code = VD_USER;
    } else if (!master && !own) {
        return result;
    } else if (!master) {
        group = user.value(QStringLiteral("role_group_code")).toString();
        code = user.value(QStringLiteral("role_code")).toString();
    }
    // From the fourth try on (attempts 3 or more), an APP_USER role is refused even with a correct
    // PIN. Other roles succeed with recordResetRole set. With attempts 2, a match succeeds
    // normally.
    if (attempts > 2) {
        if (group == kAppUserGroup) {
            qInfo() << "APP_USER entered correct password although device is locked, permission denied";
            return result;
        }
        result.recordResetRole = true;
    }
    result.success = true;
    result.roleGroup = group;
    result.roleCode = code;
    return result;
}

QJsonObject Session::accessRoles(const QString &roleGroup) const
{
    // Role-group records from the menuAccess file; a missing or non-array file gives an empty
    // list, and so only the forced entries below.
    const QJsonArray records = m_cache.load(DataFiles::menuAccess).array();
    QJsonObject roles;
    // Maps each feature_code to its permission, or to forced when that is given.
    auto features = [](const QJsonObject &record, const QString *forced) {
        QJsonObject built;
        for (const QJsonValue &value : record.value(QStringLiteral("feature_list")).toArray()) {
            const QJsonObject feature = value.toObject();
            built.insert(feature.value(QStringLiteral("feature_code")).toString(),
                forced ? QJsonValue(*forced) : feature.value(QStringLiteral("permission")));
        }
        return built;
    };
    // SUPER_USER gets every feature of the first record marked "X". Another group takes the record
    // with its code, the last one winning when codes repeat. An empty group gets no features.
    if (!roleGroup.isEmpty() && roleGroup == SUPER_USER) {
        const QString all = QStringLiteral("X");
        if (!records.isEmpty())
            roles = features(records.first().toObject(), &all);
    } else if (!roleGroup.isEmpty()) {
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            if (record.value(QStringLiteral("role_group_code")).toString() == roleGroup)
                roles = features(record, nullptr);
        }
    }
    // What can wipe the device is off unless the role's own list grants it.
    for (const QString &destructive : { kFactoryResetFeature, kReconfigureFeature }) {
        if (!roles.contains(destructive))
            roles.insert(destructive, QStringLiteral("N"));
    }
    return roles;
}

bool Session::grants(const QJsonObject &roles, const QString &featureCode)
{
    const QJsonValue permission = roles.value(featureCode);
    // Granted only when the value is a string other than "N"; a missing or non-string permission
    // denies.
    return permission.isString() && permission.toString() != QLatin1String("N");
}

bool Session::isDoctor(const QString &roleCode)
{
    return roleCode == QLatin1String("NURDOC");
}

QString Session::supportMessage(int attempts, const QString &current) const
{
    // 0 or fewer failures give no text, 1 and 2 give fixed warnings, 3 gives the locked text with
    // the support contacts, and 4 or more keep current.
    if (attempts <= 0)
        return QString();
    if (attempts == 1) {
        return QStringLiteral("There are 2 attemts left to lock down device,\n"
                              "please remember correct PIN or ask your manager to unlock.");
    }
    if (attempts == 2) {
        return QStringLiteral("There is 1 attemt left to lock down device,\n"
                              "please do not try until you remember or get correct PIN.");
    }
    if (attempts > 3)
        return current;
    const QJsonArray contacts = m_cache.load(DataFiles::systemSupport).array();
    // Contacts come by position; an out-of-range index or a non-string value prints kNoData.
    auto field = [&contacts](int index, const QString &key) {
        const QJsonValue value = contacts.at(index).toObject().value(key);
        return value.isString() ? value.toString() : kNoData;
    };
    const QString desc = QStringLiteral("system_param_desc");
    const QString val = QStringLiteral("system_param_value");
    return QStringLiteral("Your device is locked, please contact your manager or call support center.\n"
                          "%1 : %2\n%3 : %4\nMachine No : %5")
        .arg(field(0, desc), field(0, val), field(1, desc), field(1, val), setting(MACHINE_NO));
}

QJsonObject Session::profile(const QString &userName) const
{
    const QJsonObject user = userRecord(userName);
    if (user.isEmpty())
        return QJsonObject();
    QJsonObject profile;
    for (const QString &key : { QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("user_email"),
             QStringLiteral("username") }) {
        // Missing keys become "N/A"; present values are copied as they stand, even when they are
        // not strings.
        profile.insert(key, user.contains(key) ? user.value(key) : QJsonValue(QStringLiteral("N/A")));
    }
    return profile;
}

LockStatus Session::lockStatus(bool screenLocked, int attempts)
{
    if (!screenLocked)
        return UNLOCKED;
    // Locked with no failures is an idle lock; any failure makes it a lock by wrong attempts.
    return attempts <= 0 ? IDLE_LOCK : LOCKED_WRONG_ATTEMPTS;
}

bool Session::checkInfoValidity(const QString &text, int inputType)
{
    switch (inputType) {
    case Name:
        return !text.isEmpty();
    case Email: {
        // The whole text must match, case-insensitively, with a final part of two to four letters.
        static const QRegularExpression email(QRegularExpression::anchoredPattern(QStringLiteral(
                                                  "\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b")),
            QRegularExpression::CaseInsensitiveOption);
        return email.match(text).hasMatch();
    }
    case Phone: {
        // Any number of '+' and then digits; the empty string also matches.
        static const QRegularExpression phone(
            QRegularExpression::anchoredPattern(QStringLiteral("\\+*\\d*")));
        return phone.match(text).hasMatch();
    }
    case Password: {
        // At least eight characters, with at least one digit, one lowercase letter and one
        // uppercase letter.
        static const QRegularExpression password(
            QRegularExpression::anchoredPattern(QStringLiteral("^(?=.*\\d)(?=.*[a-z])(?=.*[A-Z]).{8,}$")));
        return password.match(text).hasMatch();
    }
    // Unknown input types are accepted.
    default:
        return true;
    }
}
