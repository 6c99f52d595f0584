/*
 * Template keeps its page text, a count of each {name} placeholder in it, and a map of escaped
 * values. loop() rewrites the text in place and rebuilds the counts. setVariable() only records a
 * value and reports that count. toString() substitutes every value in a single pass at the end.
 * Loops should therefore be expanded before their {name0.x} variables are set, or those calls
 * report a count of 0.
 */
#include "template.h"

#include <QtDebug>

QString htmlEscape(const QString &text)
{
    QString out;
    // Room for an eighth more characters covers a few escapes without regrowing.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

Template::Template(const QString &text, const QString &sourceName)
    : m_text(text)
    , m_sourceName(sourceName)
    , m_null(false)
{
    indexPlaceholders();
}

void Template::indexPlaceholders()
{
    // One pass over the text, so that each variable set costs a look-up rather than a scan.
    m_placeholders.clear();
    int pos = 0;
    for (;;) {
        const int open = m_text.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const int close = m_text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const int nextOpen = m_text.indexOf(QLatin1Char('{'), open + 1);
        // With a nested brace the scan restarts at the inner one: in "{a{b}" only "b" is counted.
        if (nextOpen >= 0 && nextOpen < close) {
            pos = nextOpen;
            continue;
        }
        ++m_placeholders[m_text.mid(open + 1, close - open - 1)];
        pos = close + 1;
    }
}

int Template::setVariable(const QString &name, const QString &value)
{
    const int count = m_placeholders.value(name);
    if (count == 0 && m_warnings)
        qWarning("Template: missing variable %s in %s", qPrintable(name), qPrintable(m_sourceName));
    // The value is stored even when its placeholder does not occur.
    m_variables.insert(name, htmlEscape(value));
    return count;
}

int Template::loop(const QString &name, int repetitions)
{
    const QString startTag = QStringLiteral("{loop %1}").arg(name);
    const QString endTag = QStringLiteral("{end %1}").arg(name);
    const QString inner = QLatin1Char('{') + name + QLatin1Char('.');
    int blocks = 0;
    int from = 0;
    for (;;) {
        const int start = m_text.indexOf(startTag, from);
        if (start < 0)
            break;
        const int end = m_text.indexOf(endTag, start + startTag.size());
        if (end < 0)
            break;
        const QString body = m_text.mid(start + startTag.size(), end - start - startTag.size());
        QString expanded;
        for (int i = 0; i < repetitions; ++i) {
            QString copy = body;
            // Example: name "row", 2 repetitions: "{row.x}" becomes "{row0.x}" in the first copy
            // and "{row1.x}" in the second; 0 repetitions removes the block.
            copy.replace(inner, QLatin1Char('{') + name + QString::number(i) + QLatin1Char('.'));
            expanded += copy;
        }
        m_text.replace(start, end + endTag.size() - start, expanded);
        // The search resumes after the inserted text, so the copies are not searched again for the
        // same loop.
        from = start + expanded.size();
        ++blocks;
    }
    if (blocks == 0 && m_warnings)
        qWarning("Template: missing loop %s in %s", qPrintable(name), qPrintable(m_sourceName));
    if (blocks > 0)
        indexPlaceholders();
    return blocks;
}

QString Template::toString() const
{
    QString out;
    out.reserve(m_text.size());
    int pos = 0;
    while (pos < m_text.size()) {
        const int open = m_text.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const int close = m_text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const QString name = m_text.mid(open + 1, close - open - 1);
        const auto it = m_variables.constFind(name);
        if (it == m_variables.constEnd()) {
            // An unknown name emits only the "{" and rescans from the next character, so "{a{b}"
            // with b set gives "{a" followed by b's value.
            out += m_text.midRef(pos, open + 1 - pos);
            pos = open + 1;
            continue;
        }
        out += m_text.midRef(pos, open - pos);
        out += it.value();
        pos = close + 1;
    }
    out += m_text.midRef(pos);
    return out;
}
