/*
 * Reads template files from a configured folder, decodes them with a configured codec, and picks
 * the best language variant for an Accept-Language value. getTemplate turns the header into
 * checked locale names with localeCandidates and asks tryFile for each candidate file name in
 * turn. It wraps the first non-empty text in a Template. Before returning, tryFile decodes the
 * bytes and fills in the quiz placeholders through injectNextQuestion. The settings are copied
 * into members once in the constructor, so later changes to them are not seen.
 */
#include "templateloader.h"

#include "configpath.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtDebug>

TemplateLoader::TemplateLoader(const QSettings *settings, QObject *parent)
    : QObject(parent)
{
    m_path = configRelativePath(
        settings, settings->value(QStringLiteral("path"), QStringLiteral(".")).toString());
    m_suffix = settings->value(QStringLiteral("suffix"), QStringLiteral(".tpl")).toString();
    const QByteArray encoding
        = settings->value(QStringLiteral("encoding"), QStringLiteral("UTF-8")).toString().toLatin1();
    // An unknown encoding name gives no codec and UTF-8 is taken instead, so m_codec is never null
    // when tryFile decodes.
    m_codec = QTextCodec::codecForName(encoding);
    if (!m_codec)
        m_codec = QTextCodec::codecForName("UTF-8");
}

TemplateLoader::~TemplateLoader() = default;

QString TemplateLoader::tryFile(const QString &localizedName)
{
    // For example, path "tpl", name "index-de_AT" and suffix ".tpl" give "tpl/index-de_AT.tpl".
    const QString fileName = m_path + QLatin1Char('/') + localizedName + m_suffix;
    qDebug("TemplateCache: trying file %s", qPrintable(fileName));
    QFile file(fileName);
    // A missing file is not an error: getTemplate simply goes on to its next candidate, so only
    // open and read failures are logged as critical.
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical(
            "TemplateLoader: cannot load file %s, %s", qPrintable(fileName), qPrintable(file.errorString()));
        return QString();
    }
    const QByteArray data = file.readAll();
    // A read error gives empty text rather than whatever bytes were read before it.
    if (file.error() != QFileDevice::NoError) {
        qCritical(
            "TemplateLoader: cannot load file %s, %s", qPrintable(fileName), qPrintable(file.errorString()));
        return QString();
    }
    QString text = m_codec->toUnicode(data);
    qInfo().noquote() << "inject question here:" << text;
    injectNextQuestion(text);
    return text;
}

QStringList TemplateLoader::localeCandidates(const QString &acceptLanguage)
{
    // Static, so it is compiled once, and anchored, so the whole tag must match. Only letters,
    // digits and '_' pass, so "../x" is dropped, and "en-US;q=0.8" becomes "en_US".
    static const QRegularExpression tag(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{1,8}(_[A-Za-z0-9]{1,8})*")));
    QStringList locales;
    for (const QString &item : acceptLanguage.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString locale = item.section(QLatin1Char(';'), 0, 0).trimmed();
        locale.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (tag.match(locale).hasMatch() && !locales.contains(locale))
            locales.append(locale);
        if (locales.size() == 8) // a browser lists a few; more only cost file look-ups
            break;
    }
    return locales;
}

Template TemplateLoader::getTemplate(const QString &name, const QString &locales)
{
    for (const QString &locale : localeCandidates(locales)) {
        QString text = tryFile(name + QLatin1Char('-') + locale);
        if (!text.isEmpty())
            return Template(text, name + QLatin1Char('-') + locale);
        // For "de_AT" the language "de" is tried next; for "de" both are equal, so the same file
        // is not read twice.
        const QString language = locale.section(QLatin1Char('_'), 0, 0);
        if (language != locale) {
            text = tryFile(name + QLatin1Char('-') + language);
            if (!text.isEmpty())
                return Template(text, name + QLatin1Char('-') + language);
        }
    }
    // Tried only after every locale and language variant came back empty.
    const QString text = tryFile(name);
    if (!text.isEmpty())
        return Template(text, name);
    qCritical("TemplateCache: cannot find template %s", qPrintable(name));
    return Template(QString(), name);
}

void TemplateLoader::injectNextQuestion(QString &text)
{
    static const char *const placeholders[][2] = {
        { "Questions Body", "first question body" },
        { "a. answer", "a question answer" },
        { "b. answer", "b question answer" },
        { "c. answer", "c question answer" },
        { "d. answer", "d question answer" },
    };
    for (const auto &row : placeholders) {
        const QString from = QLatin1String(row[0]);
        // Each pattern is replaced at all of its occurrences; the contains check only skips
        // needless replace calls.
        if (text.contains(from))
            text.replace(from, QLatin1String(row[1]));
    }
}
