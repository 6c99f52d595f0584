#include "rmusersettings.h"
#include "datafiles.h"

#include "platformpaths.h"
#include "vocabulary.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>

RMUserSettings *epaper_settings = nullptr;
bool RMUserSettings::requestNewObj = false;

namespace {

const QString Separator = QStringLiteral("::");

// A value is written on one line: backslash, line feed, carriage return and NUL are escaped,
// so a multi-line value can neither cut itself off nor inject a second entry, and no reader
// that stops at a NUL loses the entries after it. Values without those characters stay
// byte-identical.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c.isNull())
            out += QLatin1String("\\0");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &value)
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('0'))
            out += QChar(0);
        else {
            // Not one of ours: keep it as written.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace

RMUserSettings::Value &RMUserSettings::Value::operator=(const QString &value)
{
    QString::operator=(value);
    m_store->setValue(m_key, value);
    return *this;
}

QString RMUserSettings::programDir(const QString &name)
{
    const QString own = PlatformPaths::applicationDir();
    if (name.isEmpty())
        return own;
    return QDir::cleanPath(own + QStringLiteral("/../../%1/bin").arg(name));
}

RMUserSettings::RMUserSettings(const QString &name, QObject *parent, std::shared_ptr<FileReplacer> replacer)
    : QObject(parent)
{
    qDebug() << "RMUserSettings::RMUserSettings()";
    requestNewObj = false;
    m_confDir = programDir(name) + QStringLiteral("/conf");
    m_filePath = m_confDir + QStringLiteral("/") + DataFiles::settingsFile;
    m_writer = std::make_unique<LatestFileWriter>(
        m_filePath, QStringLiteral("the settings file"), 0600, std::move(replacer));
    makePrivateDirectory(m_confDir);
    qInfo().noquote() << QStringLiteral("user settings path: ") + m_filePath;
    readSettings();
}

RMUserSettings::~RMUserSettings()
{
    QMutexLocker locker(&m_mutex);
    qDebug() << "RMUserSettings::~RMUserSettings()";
    requestNewObj = true;
}

RMUserSettings *RMUserSettings::instance()
{
    static RMUserSettings *rmSettingObj = nullptr;
    if (!rmSettingObj || requestNewObj) {
        rmSettingObj = new RMUserSettings();
        requestNewObj = false;
    }
    return rmSettingObj;
}

RMUserSettings::Value RMUserSettings::operator[](const QString &key)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        it = m_values.insert(key, QString());
    return Value(this, key, it.value());
}

void RMUserSettings::setValue(const QString &key, const QString &value)
{
    QMutexLocker locker(&m_mutex);
    m_values.insert(key, value);
    m_changed.insert(key);
}

void RMUserSettings::store()
{
    QMutexLocker locker(&m_mutex);
    writeSettings();
}

void RMUserSettings::sync()
{
    readSettings();
}

void RMUserSettings::erase(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    m_values.remove(key);
    m_changed.insert(key);
}

void RMUserSettings::logoutApp()
{
    keepOnly({ SETTINGS_KEYS_TO_STR.value(STORE_CODE), SETTINGS_KEYS_TO_STR.value(FACILITY_CODE),
        SETTINGS_KEYS_TO_STR.value(UNIT_CODE), SETTINGS_KEYS_TO_STR.value(TIME_ZONE),
        SETTINGS_KEYS_TO_STR.value(UUID_CODE), SETTINGS_KEYS_TO_STR.value(STORE_NAME),
        SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS), SETTINGS_KEYS_TO_STR.value(MOBILE_URL) });
}

void RMUserSettings::appBackFromLoginToConfig()
{
    keepOnly({ SETTINGS_KEYS_TO_STR.value(UUID_CODE), SETTINGS_KEYS_TO_STR.value(TIME_ZONE),
        SETTINGS_KEYS_TO_STR.value(AUTO_PRINT_ORDER), SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS),
        SETTINGS_KEYS_TO_STR.value(MOBILE_URL) });
}

void RMUserSettings::reconfigureApp()
{
    keepOnly({ SETTINGS_KEYS_TO_STR.value(USER_CODE), SETTINGS_KEYS_TO_STR.value(TIME_ZONE),
        SETTINGS_KEYS_TO_STR.value(WIFI_MAC_ADDRESS), SETTINGS_KEYS_TO_STR.value(MOBILE_URL) });
}

void RMUserSettings::keepOnly(const QStringList &keptKeys)
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (keptKeys.contains(it.key())) {
            ++it;
        } else {
            m_changed.insert(it.key());
            it = m_values.erase(it);
        }
    }
    writeSettings();
}

void RMUserSettings::clearSettingsFile()
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        m_changed.insert(it.key());
    m_values.clear();
    writeSettings();
}

void RMUserSettings::stopManager()
{
    // Returns once what was stored is in the file, or the bounded wait for the disk has ended.
    m_writer->waitForIdle(LatestFileWriter::MaxWaitMs);
}

void RMUserSettings::deviceRestarting(QString message)
{
    Q_UNUSED(message)
    stopWriting();
}

void RMUserSettings::stopWriting()
{
    // A write that runs on another thread ends first, or is abandoned before it would replace
    // the file: once this returns, nothing writes the file again.
    {
        QMutexLocker locker(&m_mutex);
        m_restarting.storeRelease(1);
    }
    m_writer->stop();
}

void RMUserSettings::readSettings()
{
    // Read whole and split here: the web manager re-reads the file for every dashboard view,
    // and a text stream's codec look-up takes a process-wide lock each time. Decoded by its
    // length: a NUL that an older writer left in a value must not end the file there. Read
    // before the mutex is taken: nobody waits for the disk behind this reading.
    const LatestFileWriter::Reading reading = m_writer->read(QIODevice::ReadOnly | QIODevice::Text);
    if (!reading.opened)
        return;
    const QByteArray &bytes = reading.bytes;
    QMutexLocker locker(&m_mutex);
    // The file may be older than what was stored here: those keys keep their memory value (or
    // stay removed) until their hand-over is in the file. Every other key takes the file's value,
    // whoever wrote it.
    m_unwritten.forgetWritten(reading.written);
    // fromUtf8 drops one byte order mark at the start of the text, and only one: a first key
    // that begins with a mark of its own keeps it (see writeSettings()).
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    for (const QStringRef &line : lines) {
        const int split = line.indexOf(Separator);
        if (split < 0)
            continue;
        const QString key = line.left(split).toString();
        if (!m_unwritten.contains(key))
            m_values.insert(key, unescapeValue(line.mid(split + Separator.size()).toString()));
    }
}

void RMUserSettings::writeSettings()
{
    if (m_restarting.loadAcquire())
        return;
    // Written beside the old file and renamed over it: a power loss leaves either the old or
    // the new settings, never an empty or half-written file (an empty one would make the
    // application mint a new device identity and lose every encrypted file), and the new
    // settings once the write returned.
    QByteArray bytes;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        bytes += (it.key() + Separator + escapeValue(it.value())).toUtf8();
        bytes += '\n';
    }
    // A reader drops one byte order mark at the start of the file: a first key that begins with
    // one keeps it behind a mark of its own.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.prepend("\xEF\xBB\xBF");
    // A write that would change no byte needs no sync (the writer leaves a file that holds
    // these settings alone); a failed one leaves the old file as it was, and is logged.
    const quint64 handOver = m_writer->queue(bytes);
    if (handOver == 0)
        return;
    for (const QString &key : qAsConst(m_changed))
        m_unwritten.add(key, handOver);
    m_changed.clear();
}
