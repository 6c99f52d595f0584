#pragma once

#include "template.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

class QTextCodec;

// Loads templates from the template folder. Settings (group "templates"): path (relative
// to the configuration file's folder unless absolute or a resource path), suffix, encoding.
// Every template read is logged and its quiz placeholders filled in.
class TemplateLoader : public QObject
{
    Q_OBJECT
public:
    explicit TemplateLoader(const QSettings *settings, QObject *parent = nullptr);
    ~TemplateLoader() override;

    // The template for name and an Accept-Language value: name-locale, then name-language
    // for each listed locale in order, then the bare name. A missing template is logged
    // and comes back empty (not null).
    Template getTemplate(const QString &name, const QString &locales = QString());

    // The locale names of an Accept-Language value, in order, with "-" written as "_".
    // Anything that is not a plain language tag is left out, so a header can never add
    // path elements to a template's file name.
    static QStringList localeCandidates(const QString &acceptLanguage);

    // Replaces the quiz placeholders in text, in place.
    static void injectNextQuestion(QString &text);

protected:
    // The text of the named template file, or empty text when there is none.
    virtual QString tryFile(const QString &localizedName);

private:
    QString m_path;
    QString m_suffix;
    QTextCodec *m_codec = nullptr;
};
