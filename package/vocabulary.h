#pragma once

// The shared words of both programs: fixed user names, date and time formats, the supported
// file types, the enumerations with their name tables, and small stateless helpers.
//
// The texts of the tables are what the settings file, the statistics file, the log, the care
// server and the QML pages hold, so they are spelled exactly as those expect (misspellings
// such as "CHANE_PASSWORD", "DARFT_COUNT" and "LOACL_IP" included).
//
// Constants and tables are inline variables: they are built before main() and before any
// namespace-scope object of a file that includes this header, and never change afterwards,
// so every thread may read them without a lock.

#include "keyhash.h" // generateKeyHash, defined below the vocabulary for the shared-memory channels

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// ---------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------

inline const QString SUPER_USER = QStringLiteral("SUPER_USER");
inline const QString VD_USER = QStringLiteral("VDADM");
inline const QString SUPPORT_USER = QStringLiteral("support_user");
inline const QString INITIAL_BATTERY_STATUS = QStringLiteral("Discharging");
// The cloud state's text while the care server is reachable (the value of lastInternetDown).
inline const QString INTERNET_CONNECTED_TEXT = QStringLiteral("Internet is Connected");

inline const QString TIME_STAMP_FORMAT = QStringLiteral("yyyy-MM-dd hh:mm:ss");
inline const QString TIME_STAMP_DISP_FORMAT = QStringLiteral("MM-dd-yyyy hh:mm:ss");
inline const QString DETAILED_TIME_STAMP_FORMAT = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
inline const QString ORDER_TIME_STAMP_FORMAT = QStringLiteral("yyyyMMddhhmmsszzz");
inline const QString FILE_DATE_TIME_FORMAT = QStringLiteral("_yyyy_MM_dd_HH_mm_ss");
inline const QString FILE_DATE_TIME_DETAILED_FORMAT = QStringLiteral("_yyyy_MM_dd_HH_mm_ss_zzz");
inline const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");
inline const QString RESIDENT_DATE_FORMAT = QStringLiteral("dd/MM/yyyy");
inline const QString CRCL_DATE_DISPLAY_FORMAT = QStringLiteral("MM/dd/yyyy");
inline const QString TIME_FORMAT = QStringLiteral("hh:mm");
inline const QString DATE_WATCH_DOG_FORMAT = RESIDENT_DATE_FORMAT;
inline const QString TIME_WATCH_DOG_FORMAT = QStringLiteral("hh:mm:ss");
inline const QString DEFAULT_WPA_IDENTIFIER = QStringLiteral("EpaperDefaultWF");
inline const QString LOG_FILE_DATE_TIME_FORMAT = QStringLiteral("yyyy_MM_dd_HH_mm_ss");
inline const QString LOG_FILE_DATE_FORMAT = QStringLiteral("yyyy_MM_dd");

// File-name suffixes known to getFileName() and getFileExtension(), tried in this order.
inline const QStringList SupportedFileTypes = { QStringLiteral(".jpg"), QStringLiteral(".png"),
    QStringLiteral(".tar.gz"), QStringLiteral(".gz"), QStringLiteral(".zip"), QStringLiteral(".jbin") };

// ---------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------

enum APIPROCESS {
    CHECK_VALID_USER = 1,
    STORES = 2,
    FACILITIES = 3,
    UNITS = 4,
    USERS = 5,
    CONFIGURE_DEVICE = 6,
    PAPER_TYPES = 7,
    PATIENT_LIST = 8,
    PATIENT_DETAILS = 9,
    PATIENT_ORDER_DETAILS_PRESCRIPTION = 10,
    PATIENT_ORDER_DETAILS_ADMISSION = 11,
    BINDER_ADMISSION = 12,
    BINDER_PRESCRIPTION = 13,
    UPDATE_DEVICE_HEALTH = 14,
    PATIENT_NEXT_PREV_PAGE_INFO = 15,
    PRINT_FILE = 16,
    LOCAL_PRINT_SERVICE = 17,
    FORGOT_USER_PASSWORD = 18,
    CHECK_OTP = 19,
    RESET_PASSWORD = 20,
    CHANE_PASSWORD = 21,
    UPDATE_USER = 22,
    LU_CODE = 23,
    USER_GUIDE = 24,
    DASHBOARD = 25,
    GET_COMMAND_QUEUE = 26,
    UPDATE_COMMAND_QUEUE = 27,
    RECONFIGURE_DEVICE = 28,
    BINDER_VIEWER = 29
};

// A higher value is served first.
enum Priority { DynamicSync = 0, HighDynamicSync = 1, TotalSync = 2, MidHigh = 3, High = 4 };

enum TRANSACTION_TYPE { PRESCRIPTION = 0, ADMISSION = 1 };

enum UpdateActions { INVALID = 0, DOWNLOAD_ONLY = 1, INSTALL_NOW = 2, DOWNLOAD_FORCE_INSTALL = 3 };

enum UpdateCommands {
    MESSAGE_ONLY = 0,
    DOWNLOAD_STARTED = 1,
    DOWNLOAD_ERROR = 2,
    UPDATE_INSTALLED = 3,
    UPDATE_AGAIN = 4
};

enum PercentageTags { UPLOAD_PERCENTAGE = 0, DOWNLOAD_PERCENTAGE = 1 };

// Battery level in steps of 5 %.
enum BatterHealth {
    CHARGING = 0,
    HEALTH5,
    HEALTH10,
    HEALTH15,
    HEALTH20,
    HEALTH25,
    HEALTH30,
    HEALTH35,
    HEALTH40,
    HEALTH45,
    HEALTH50,
    HEALTH55,
    HEALTH60,
    HEALTH65,
    HEALTH70,
    HEALTH75,
    HEALTH80,
    HEALTH85,
    HEALTH90,
    HEALTH95,
    HEALTHFULL = 20
};

enum CloudState { OFFLINE = 0, ONLINE = 1, SYNC_DOWNLOAD = 2, SYNC_UPLOAD = 3, SYNC_FINISHED = 4 };

enum EditableInfo { Name = 0, Email = 1, Phone = 2, Password = 3 };

enum LockStatus { UNLOCKED = 0, LOCKED_WRONG_ATTEMPTS = 1, IDLE_LOCK = 2 };

enum RestartTarget { Application = 0, Device = 1 };

enum SettingsKeys {
    MACHINE_ID = 0,
    ROLE_GROUP_CODE = 1,
    RESET_PASSCODE_ROLE = 2,
    PRINT_PORT = 3,
    USER_NAME = 4,
    FACILITY_CODE = 5,
    TIME_ZONE = 6,
    TIME_ZONE_NAME = 7,
    USER_CODE = 8,
    AUTO_PRINT_ORDER = 9,
    USB_MAC_ADDRESS = 10,
    PATIENTS_COUNT = 11,
    ROLE_TYPE = 12,
    UNIT_CODE = 13,
    ROLE_CODE = 14,
    PRINT_IP = 15,
    MACHINE_NO = 16,
    UNIT_NAME = 17,
    TOTAL_SYNC = 18,
    UUID_CODE = 19,
    DARFT_COUNT = 20,
    PRESCRIPTION_COUNT = 21,
    BOOK_COUNT = 22,
    SHOW_PRINT_ORDER_DIALOG = 23,
    PRINTER_ENABLED = 24,
    // 25 has no key.
    CENTRAL_UPDATE = 26,
    CENTRAL_PRINT = 27,
    STORE_CODE = 28,
    STORE_NAME = 29,
    MOBILE_URL = 30,
    FACILITY_NAME = 31,
    PRINTER_NAME = 32,
    PRINT_COUNT = 33,
    BROADCAST_MESSAGE = 34,
    INFORMATION_TITLE = 35,
    INFORMATION_MESSAGE = 36,
    SWITCH_USER = 37,
    LOGOUT = 38,
    PUBLIC_IP = 39,
    LOACL_IP = 40,
    USB_IP = 41,
    WIFI_MAC_ADDRESS = 42,
    FIREWALL_STATUS = 43,
    FIREWALL_LAST_UPDATE = 44,
    FIREWALL_VERSION = 45,
    AUTO_UPDATE_STATUS = 46,
    LAST_DOWNLOADED_APP_VERSION = 47,
    COMMAND_NAME = 48,
    LAST_INTERNET_DOWN = 49,
    ROOT_PASS = 50,
    // Used by the device back end's internet check.
    PUBLIC_IP_SERVICE = 51,
    PING_HOST = 52
};

enum StatisticsKeys {
    LAST_LOGIN_DATE = 0,
    LAST_SYNC_DATE = 1,
    LAST_RESTART_DATE = 2,
    LAST_PRESCRIPTION_WRITTEN = 3,
    LAST_ADMISSION_WRITTEN = 4,
    LAST_PRINT_DATE = 5,
    LOGIN_ATTEMPTS = 6,
    WIFI_DRIVER_VERSION = 7,
    OS_LAST_UPDATE = 8,
    APPLICATION_VERSION = 9,
    APPLICATION_VERSION_TYPE = 10,
    OS_VERSION = 11,
    PENDING_ORDERS = 12,
    PENDING_PRINT_ORDERS = 13,
    BATTERY_HEALTH = 14,
    BATTERY_STATUS = 15,
    TOTAL_STORAGE = 16,
    USED_STORAGE = 17,
    FREE_STORAGE = 18,
    DOCTOR_DAY = 19,
    DEVICE_STATUS = 20,
    DEVICE_HEALTH = 21,
    PRINT_SERVICE_HEALTH = 22,
    LOCK_STATUS = 23,
    FACILITY_SYNC_TIMESTAMP = 24,
    UNIT_SYNC_TIMESTAMP = 25,
    RESIDENT_SYNC_TIMESTAMP = 26
};

// Which component reports itself busy to the device back end's network check.
enum ActivitySwitcher { Adapter = 0, Transaction = 1, Backend = 2 };

enum WifiStatus { Connected = 0, Connecting = 1, Disconnected = 2 };

enum ReconfigureTarget { Reconfigure = 1, FactoryReset = 2, EraseAllData = 3 };

// The enumerations that travel through queued connections and QVariant.
Q_DECLARE_METATYPE(Priority)
Q_DECLARE_METATYPE(APIPROCESS)
Q_DECLARE_METATYPE(CloudState)
Q_DECLARE_METATYPE(ActivitySwitcher)
Q_DECLARE_METATYPE(ReconfigureTarget)
// Registers them (and QEvent::Type) under their names for queued connections by name; every
// object that sends or receives them queued calls it before connecting. Repeated calls do nothing.
void registerVocabularyMetaTypes();

// ---------------------------------------------------------------------------------------
// Name tables. A value without a row looks up as the empty text (QMap::value).
// ---------------------------------------------------------------------------------------

inline const QMap<APIPROCESS, QString> APIPROCESS_TO_STR = {
    { CHECK_VALID_USER, QStringLiteral("CHECK_VALID_USER") },
    { STORES, QStringLiteral("STORES") },
    { FACILITIES, QStringLiteral("FACILITIES") },
    { UNITS, QStringLiteral("UNITS") },
    { USERS, QStringLiteral("USERS") },
    { CONFIGURE_DEVICE, QStringLiteral("CONFIGURE_DEVICE") },
    { PAPER_TYPES, QStringLiteral("PAPER_TYPES") },
    { PATIENT_LIST, QStringLiteral("PATIENT_LIST") },
    { PATIENT_DETAILS, QStringLiteral("PATIENT_DETAILS") },
    { PATIENT_ORDER_DETAILS_PRESCRIPTION, QStringLiteral("PATIENT_ORDER_DETAILS_PRESCRIPTION") },
    { PATIENT_ORDER_DETAILS_ADMISSION, QStringLiteral("PATIENT_ORDER_DETAILS_ADMISSION") },
    { BINDER_ADMISSION, QStringLiteral("BINDER_ADMISSION") },
    { BINDER_PRESCRIPTION, QStringLiteral("BINDER_PRESCRIPTION") },
    { UPDATE_DEVICE_HEALTH, QStringLiteral("UPDATE_DEVICE_HEALTH") },
    { PATIENT_NEXT_PREV_PAGE_INFO, QStringLiteral("PATIENT_NEXT_PREV_PAGE_INFO") },
    { PRINT_FILE, QStringLiteral("PRINT_FILE") },
    { LOCAL_PRINT_SERVICE, QStringLiteral("LOCAL_PRINT_SERVICE") },
    { FORGOT_USER_PASSWORD, QStringLiteral("FORGOT_USER_PASSWORD") },
    { CHECK_OTP, QStringLiteral("CHECK_OTP") },
    { RESET_PASSWORD, QStringLiteral("RESET_PASSWORD") },
    { CHANE_PASSWORD, QStringLiteral("CHANE_PASSWORD") },
    { UPDATE_USER, QStringLiteral("UPDATE_USER") },
    { LU_CODE, QStringLiteral("LU_CODE") },
    { USER_GUIDE, QStringLiteral("USER_GUIDE") },
    { DASHBOARD, QStringLiteral("DASHBOARD") },
    { GET_COMMAND_QUEUE, QStringLiteral("GET_COMMAND_QUEUE") },
    { UPDATE_COMMAND_QUEUE, QStringLiteral("UPDATE_COMMAND_QUEUE") },
    { RECONFIGURE_DEVICE, QStringLiteral("RECONFIGURE_DEVICE") },
    { BINDER_VIEWER, QStringLiteral("BINDER_VIEWER") },
};

inline const QMap<Priority, QString> PRIORITY_TO_STR = {
    { DynamicSync, QStringLiteral("DynamicSync") },
    { HighDynamicSync, QStringLiteral("HighDynamicSync") },
    { TotalSync, QStringLiteral("TotalSync") },
    { MidHigh, QStringLiteral("MidHigh") },
    { High, QStringLiteral("High") },
};

inline const QMap<TRANSACTION_TYPE, QString> TRANSACTION_TO_STR = {
    { PRESCRIPTION, QStringLiteral("PRESCRIPTION") },
    { ADMISSION, QStringLiteral("ADMISSION") },
};

inline const QMap<UpdateActions, QString> UPDATE_ACTION_TO_STR = {
    { INVALID, QStringLiteral("INVALID") },
    { DOWNLOAD_ONLY, QStringLiteral("DOWNLOAD_ONLY") },
    { INSTALL_NOW, QStringLiteral("INSTALL_NOW") },
    { DOWNLOAD_FORCE_INSTALL, QStringLiteral("DOWNLOAD_FORCE_INSTALL") },
};

inline const QMap<UpdateCommands, QString> UPDATE_COMMANDS_TO_STR = {
    { MESSAGE_ONLY, QStringLiteral("MESSAGE_ONLY") },
    { DOWNLOAD_STARTED, QStringLiteral("DOWNLOAD_STARTED") },
    { DOWNLOAD_ERROR, QStringLiteral("DOWNLOAD_ERROR") },
    { UPDATE_INSTALLED, QStringLiteral("UPDATE_INSTALLED") },
    { UPDATE_AGAIN, QStringLiteral("UPDATE_AGAIN") },
};

inline const QMap<PercentageTags, QString> PERCENTAGE_TAGS_TO_STR = {
    { UPLOAD_PERCENTAGE, QStringLiteral("UPLOAD_PERCENTAGE") },
    { DOWNLOAD_PERCENTAGE, QStringLiteral("DOWNLOAD_PERCENTAGE") },
};

inline const QMap<BatterHealth, QString> BATTERY_TO_STR = {
    { CHARGING, QStringLiteral("CHARGING") },
    { HEALTH5, QStringLiteral("HEALTH5") },
    { HEALTH10, QStringLiteral("HEALTH10") },
    { HEALTH15, QStringLiteral("HEALTH15") },
    { HEALTH20, QStringLiteral("HEALTH20") },
    { HEALTH25, QStringLiteral("HEALTH25") },
    { HEALTH30, QStringLiteral("HEALTH30") },
    { HEALTH35, QStringLiteral("HEALTH35") },
    { HEALTH40, QStringLiteral("HEALTH40") },
    { HEALTH45, QStringLiteral("HEALTH45") },
    { HEALTH50, QStringLiteral("HEALTH50") },
    { HEALTH55, QStringLiteral("HEALTH55") },
    { HEALTH60, QStringLiteral("HEALTH60") },
    { HEALTH65, QStringLiteral("HEALTH65") },
    { HEALTH70, QStringLiteral("HEALTH70") },
    { HEALTH75, QStringLiteral("HEALTH75") },
    { HEALTH80, QStringLiteral("HEALTH80") },
    { HEALTH85, QStringLiteral("HEALTH85") },
    { HEALTH90, QStringLiteral("HEALTH90") },
    { HEALTH95, QStringLiteral("HEALTH95") },
    { HEALTHFULL, QStringLiteral("HEALTHFULL") },
};

inline const QMap<CloudState, QString> CLOUD_STATE_TO_STR = {
    { OFFLINE, QStringLiteral("OFFLINE") },
    { ONLINE, QStringLiteral("ONLINE") },
    { SYNC_DOWNLOAD, QStringLiteral("SYNC_DOWNLOAD") },
    { SYNC_UPLOAD, QStringLiteral("SYNC_UPLOAD") },
    { SYNC_FINISHED, QStringLiteral("SYNC_FINISHED") },
};

// The one table that maps a text to its value; the match is exact (case-sensitive).
inline const QMap<QString, EditableInfo> INFO_FIELD_TO_STR = {
    { QStringLiteral("Name"), Name },
    { QStringLiteral("Email"), Email },
    { QStringLiteral("Phone"), Phone },
    { QStringLiteral("Password"), Password },
};

inline const QMap<LockStatus, QString> LOCK_STATUS_TO_STR = {
    { UNLOCKED, QStringLiteral("UNLOCKED") },
    { LOCKED_WRONG_ATTEMPTS, QStringLiteral("LOCKED_WRONG_ATTEMPTS") },
    { IDLE_LOCK, QStringLiteral("IDLE_LOCK") },
};

inline const QMap<RestartTarget, QString> RESTART_TARGET_FIELD_TO_STR = {
    { Application, QStringLiteral("Application") },
    { Device, QStringLiteral("Device") },
};

inline const QMap<SettingsKeys, QString> SETTINGS_KEYS_TO_STR = {
    { MACHINE_ID, QStringLiteral("MACHINE_ID") },
    { ROLE_GROUP_CODE, QStringLiteral("ROLE_GROUP_CODE") },
    { RESET_PASSCODE_ROLE, QStringLiteral("RESET_PASSCODE_ROLE") },
    { PRINT_PORT, QStringLiteral("PRINT_PORT") },
    { USER_NAME, QStringLiteral("USER_NAME") },
    { FACILITY_CODE, QStringLiteral("FACILITY_CODE") },
    { TIME_ZONE, QStringLiteral("TIME_ZONE") },
    { TIME_ZONE_NAME, QStringLiteral("TIME_ZONE_NAME") },
    { USER_CODE, QStringLiteral("USER_CODE") },
    { AUTO_PRINT_ORDER, QStringLiteral("AUTO_PRINT_ORDER") },
    { USB_MAC_ADDRESS, QStringLiteral("USB_MAC_ADDRESS") },
    { PATIENTS_COUNT, QStringLiteral("PATIENTS_COUNT") },
    { ROLE_TYPE, QStringLiteral("ROLE_TYPE") },
    { UNIT_CODE, QStringLiteral("UNIT_CODE") },
    { ROLE_CODE, QStringLiteral("ROLE_CODE") },
    { PRINT_IP, QStringLiteral("PRINT_IP") },
    { MACHINE_NO, QStringLiteral("MACHINE_NO") },
    { UNIT_NAME, QStringLiteral("UNIT_NAME") },
    { TOTAL_SYNC, QStringLiteral("TOTAL_SYNC") },
    { UUID_CODE, QStringLiteral("UUID_CODE") },
    { DARFT_COUNT, QStringLiteral("DARFT_COUNT") },
    { PRESCRIPTION_COUNT, QStringLiteral("PRESCRIPTION_COUNT") },
    { BOOK_COUNT, QStringLiteral("BOOK_COUNT") },
    { SHOW_PRINT_ORDER_DIALOG, QStringLiteral("SHOW_PRINT_ORDER_DIALOG") },
    { PRINTER_ENABLED, QStringLiteral("PRINTER_ENABLED") },
    { CENTRAL_UPDATE, QStringLiteral("CENTRAL_UPDATE") },
    { CENTRAL_PRINT, QStringLiteral("CENTRAL_PRINT") },
    { STORE_CODE, QStringLiteral("STORE_CODE") },
    { STORE_NAME, QStringLiteral("STORE_NAME") },
    { MOBILE_URL, QStringLiteral("MOBILE_URL") },
    { FACILITY_NAME, QStringLiteral("FACILITY_NAME") },
    { PRINTER_NAME, QStringLiteral("PRINTER_NAME") },
    { PRINT_COUNT, QStringLiteral("PRINT_COUNT") },
    { BROADCAST_MESSAGE, QStringLiteral("BROADCAST_MESSAGE") },
    { INFORMATION_TITLE, QStringLiteral("INFORMATION_TITLE") },
    { INFORMATION_MESSAGE, QStringLiteral("INFORMATION_MESSAGE") },
    { SWITCH_USER, QStringLiteral("SWITCH_USER") },
    { LOGOUT, QStringLiteral("LOGOUT") },
    { PUBLIC_IP, QStringLiteral("PUBLIC_IP") },
    { LOACL_IP, QStringLiteral("LOACL_IP") },
    { USB_IP, QStringLiteral("USB_IP") },
    { WIFI_MAC_ADDRESS, QStringLiteral("WIFI_MAC_ADDRESS") },
    { FIREWALL_STATUS, QStringLiteral("FIREWALL_STATUS") },
    { FIREWALL_LAST_UPDATE, QStringLiteral("FIREWALL_LAST_UPDATE") },
    { FIREWALL_VERSION, QStringLiteral("FIREWALL_VERSION") },
    { AUTO_UPDATE_STATUS, QStringLiteral("AUTO_UPDATE_STATUS") },
    { LAST_DOWNLOADED_APP_VERSION, QStringLiteral("LAST_DOWNLOADED_APP_VERSION") },
    { COMMAND_NAME, QStringLiteral("COMMAND_NAME") },
    { LAST_INTERNET_DOWN, QStringLiteral("LAST_INTERNET_DOWN") },
    { ROOT_PASS, QStringLiteral("ROOT_PASS") },
    { PUBLIC_IP_SERVICE, QStringLiteral("PUBLIC_IP_SERVICE") },
    { PING_HOST, QStringLiteral("PING_HOST") },
};

inline const QMap<StatisticsKeys, QString> STATISTICS_KEYS_TO_STR = {
    { LAST_LOGIN_DATE, QStringLiteral("LAST_LOGIN_DATE") },
    { LAST_SYNC_DATE, QStringLiteral("LAST_SYNC_DATE") },
    { LAST_RESTART_DATE, QStringLiteral("LAST_RESTART_DATE") },
    { LAST_PRESCRIPTION_WRITTEN, QStringLiteral("LAST_PRESCRIPTION_WRITTEN") },
    { LAST_ADMISSION_WRITTEN, QStringLiteral("LAST_ADMISSION_WRITTEN") },
    { LAST_PRINT_DATE, QStringLiteral("LAST_PRINT_DATE") },
    { LOGIN_ATTEMPTS, QStringLiteral("LOGIN_ATTEMPTS") },
    { WIFI_DRIVER_VERSION, QStringLiteral("WIFI_DRIVER_VERSION") },
    { OS_LAST_UPDATE, QStringLiteral("OS_LAST_UPDATE") },
    { APPLICATION_VERSION, QStringLiteral("APPLICATION_VERSION") },
    { APPLICATION_VERSION_TYPE, QStringLiteral("APPLICATION_VERSION_TYPE") },
    { OS_VERSION, QStringLiteral("OS_VERSION") },
    { PENDING_ORDERS, QStringLiteral("PENDING_ORDERS") },
    { PENDING_PRINT_ORDERS, QStringLiteral("PENDING_PRINT_ORDERS") },
    { BATTERY_HEALTH, QStringLiteral("BATTERY_HEALTH") },
    { BATTERY_STATUS, QStringLiteral("BATTERY_STATUS") },
    { TOTAL_STORAGE, QStringLiteral("TOTAL_STORAGE") },
    { USED_STORAGE, QStringLiteral("USED_STORAGE") },
    { FREE_STORAGE, QStringLiteral("FREE_STORAGE") },
    { DOCTOR_DAY, QStringLiteral("DOCTOR_DAY") },
    { DEVICE_STATUS, QStringLiteral("DEVICE_STATUS") },
    { DEVICE_HEALTH, QStringLiteral("DEVICE_HEALTH") },
    { PRINT_SERVICE_HEALTH, QStringLiteral("PRINT_SERVICE_HEALTH") },
    { LOCK_STATUS, QStringLiteral("LOCK_STATUS") },
    { FACILITY_SYNC_TIMESTAMP, QStringLiteral("FACILITY_SYNC_TIMESTAMP") },
    { UNIT_SYNC_TIMESTAMP, QStringLiteral("UNIT_SYNC_TIMESTAMP") },
    { RESIDENT_SYNC_TIMESTAMP, QStringLiteral("RESIDENT_SYNC_TIMESTAMP") },
};

inline const QMap<ActivitySwitcher, QString> ACTIVITY_SWITCHER_TO_STR = {
    { Adapter, QStringLiteral("Adapter") },
    { Transaction, QStringLiteral("Transaction") },
    { Backend, QStringLiteral("Backend") },
};

inline const QMap<WifiStatus, QString> WIFI_STATUS_TO_STR = {
    { Connected, QStringLiteral("Connected") },
    { Connecting, QStringLiteral("Connecting") },
    { Disconnected, QStringLiteral("Disconnected") },
};

inline const QMap<ReconfigureTarget, QString> RECONF_TARGET_TO_STR = {
    { Reconfigure, QStringLiteral("Reconfigure") },
    { FactoryReset, QStringLiteral("FactoryReset") },
    { EraseAllData, QStringLiteral("EraseAllData") },
};

// ---------------------------------------------------------------------------------------
// Helpers (stateless, any thread)
// ---------------------------------------------------------------------------------------

// nameOnly: the text after the last "/". Otherwise the path cut before the first entry of
// SupportedFileTypes (in list order) found at a position above 0; the path itself when none is.
QString getFileName(const QString &path, bool nameOnly);
// The rest of the path from the first entry of SupportedFileTypes (list order) found at a
// position above 0; empty when none is. Case-sensitive.
QString getFileExtension(const QString &path);
// Removes an existing file and logs the outcome; a missing file is left alone silently.
void deleteFile(const QString &path);
// Removes a directory with its content; false (and a debug line) when it does not exist.
bool deleteDirectory(const QString &path);
// Runs program with arguments directly (no shell), waits up to waitMs for it to end and
// returns what it wrote on standard output and standard error (UTF-8). A program still
// running then is killed and reaped before the call returns; one that cannot be started
// returns at once with both texts empty. Blocks the calling thread: never on the GUI thread.
void excuteShellCommand(
    const QString &program, const QStringList &arguments, QString &out, QString &err, const int &waitMs);
QString getCurrentDateTime(const QString &format);
// The battery health reported with every order and shown on the dashboard, from the stored
// statistic BATTERY_HEALTH: its integer value (0 when it is not a number), less 100 when it is
// above 100, in decimal.
QString batteryHealthText(const QString &stored);
// The current local time in DETAILED_TIME_STAMP_FORMAT.
QString getTimeStamp();
bool valueExistInsideObjectOfJsonArray(const QJsonArray &array, const QString &key, const QString &value);
QJsonObject findValueFromJsonArray(const QJsonArray &array, const QString &key, const QString &value);
QJsonObject jsonObjectFromString(const QString &text);
QString getValueFromJsonObjString(const QString &jsonText, const QString &key);

// Creates a folder and its missing parents, each readable by the owner only (0700); folders
// that exist already keep their mode. Folders that hold care data or device settings
// (conf/, data/ and below) are created with it.
bool makePrivateDirectory(const QString &path);
