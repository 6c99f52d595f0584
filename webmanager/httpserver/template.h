#pragma once

#include <QHash>
#include <QMap>
#include <QString>

// HTML text with the special characters &, <, >, " and ' written as character references.
QString htmlEscape(const QString &text);

// A page text with placeholders: {name} is replaced by the variable of that name, and a
// block between {loop name} and {end name} is repeated, its {name.x} placeholders becoming
// {name0.x}, {name1.x}, ... Variables are HTML-escaped and filled in one pass when the text
// is taken, so a value is never searched for placeholders itself.
class Template
{
public:
    Template() = default;
    Template(const QString &text, const QString &sourceName);

    bool isNull() const { return m_null; }
    QString getSourceName() const { return m_sourceName; }

    // Returns how often the placeholder occurs; with warnings on, a missing one is reported.
    int setVariable(const QString &name, const QString &value);
    // Returns how many blocks were repeated; with warnings on, a missing loop is reported.
    int loop(const QString &name, int repetitions);
    void enableWarnings(bool enable = true) { m_warnings = enable; }

    QString toString() const;

private:
    void indexPlaceholders();

    QString m_text;
    QHash<QString, int> m_placeholders; // name -> occurrences, kept current by loop()
    QString m_sourceName;
    QMap<QString, QString> m_variables;
    bool m_warnings = false;
    bool m_null = true;
};
