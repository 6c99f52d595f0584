/*
 * Turns a map of values into INI text in the QSettings style and back. write puts every key under
 * "[General]", coding keys with appendKey and values with valueText then appendValue. read undoes
 * this line by line with withoutComment, readKey, readTexts and readValue, keeping only the
 * General section. Each writing helper has a reading partner that reverses its escapes and "@"
 * markers.
 */
#include "initext.h"

#include <QDataStream>
#include <QStringList>

namespace IniText {

namespace {

// Indexed by a value from 0 to 15, giving uppercase digits: 0xE9 gives 'E' then '9'.
const char HexDigits[] = "0123456789ABCDEF";

bool isHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps letters, digits, "_", "-" and "." as they are, and turns "/" into a backslash. Other
// characters up to 0xFF become "%XX" and wider ones "%UXXXX": a space gives "%20", U+20AC gives
// "%U20AC".
void appendKey(const QString &key, QByteArray &out)
{
    for (const QChar qc : key) {
        uint c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += HexDigits[c / 16];
            out += HexDigits[c % 16];
        } else {
            out += "%U";
            char digits[4];
            // Fills the four digits from the right, dropping four bits each step, so the highest
            // nibble lands first.
            for (int i = 3; i >= 0; --i, c >>= 4)
                digits[i] = HexDigits[c % 16];
            out.append(digits, 4);
        }
    }
}

// The value's text: a leading "@" doubled, a text with a NUL and the special values marked.
QString valueText(const QVariant &value)
{
    // The Invalid and ByteArray markers are the forms that readValue recognises. Bytes go through
    // Latin-1, one character per byte, and appendValue escapes any of them above 0x7E.
    switch (int(value.type())) {
    case QVariant::Invalid:
        return QStringLiteral("@Invalid()");
    case QVariant::ByteArray:
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) + QLatin1Char(')');
    default: {
        const QString text = value.toString();
        if (text.contains(QChar(0)))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        // A text that merely starts with "@" is doubled so it cannot pass for a marker: "@home" is
        // written "@@home", and readValue strips one "@".
        if (text.startsWith(QLatin1Char('@')))
            return QLatin1Char('@') + text;
        return text;
    }
    }
}

// Escapes a value: control and non-ASCII characters as \x codes (a hex digit right after one
// escaped too), quotes and backslashes behind a backslash, and the whole in quotes when it holds
// a separator or starts or ends with a space.
void appendValue(const QString &text, QByteArray &out)
{
    // Start of this value in out, so the quoting test and the opening quote touch only the value
    // and not the key before it.
    const int start = out.size();
    bool quoted = false;
    bool escapeHexDigit = false;
    for (const QChar qc : text) {
        const uint c = qc.unicode();
        // A separator still goes out as it is; it only makes the whole value quoted.
        if (c == ';' || c == ',' || c == '=')
            quoted = true;
        // After a \0 or \x escape, a following hex digit would be read as part of that code, so it
        // is escaped too. The continue keeps the flag set, so "é12" becomes "\xe9\x31\x32".
        if (escapeHexDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case 0:
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            // Lowercase hex with no padding: 0x01 gives "\x1" and 0xE9 gives "\xe9".
            if (c <= 0x1F || c >= 0x7F) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeHexDigit = true;
            } else {
                out += char(c);
            }
        }
    }
    // Without quotes, readTexts would trim the outer spaces and split the value at commas.
    if (quoted || (out.size() > start && (out.at(start) == ' ' || out.endsWith(' ')))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Reverses appendKey. A "%" at the end, or one without enough hex digits after it, stays literal:
// "a%2Fb" reads "a/b", and "%G1" stays "%G1".
QString readKey(const QByteArray &raw)
{
    QString key;
    for (int i = 0; i < raw.size();) {
        const char c = raw.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == raw.size() - 1) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        const bool wide = raw.at(i + 1) == 'U';
        const int first = i + (wide ? 2 : 1);
        const int digits = wide ? 4 : 2;
        // The bounds check comes before mid, so a short tail such as "%U12" at the end is kept as
        // text.
        bool ok = first + digits <= raw.size();
        const int code = ok ? raw.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            key += QLatin1Char('%');
            ++i;
            continue;
        }
        key += QChar(code);
        i = first + digits;
    }
    return key;
}

// Never cuts below limit, so a tab or space that came from an escape survives.
void chopTrailingSpaces(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// The text of a value (the bytes after "="): quotes and escapes undone; commas outside quotes
// make it a list of texts.
QVariant readTexts(const QByteArray &raw)
{
    QString text;
    QStringList list;
    bool isList = false;
    bool inQuotes = false;
    bool wasQuoted = false;
    // Moved past each escape and each run of skipped spaces, so only plain trailing blanks are
    // trimmed.
    int keep = 0; // characters before this index are not trimmed
    int i = 0;
    const auto skipSpaces = [&] {
        while (i < raw.size() && (raw.at(i) == ' ' || raw.at(i) == '\t'))
            ++i;
        keep = text.size();
    };
    skipSpaces();
    while (i < raw.size()) {
        const char c = raw.at(i);
        if (c == '\\') {
            // A lone backslash at the end of the value is dropped.
            if (++i >= raw.size())
                break;
            const char e = raw.at(i++);
            static const char simple[][2]
                = { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' }, { 'n', '\n' }, { 'r', '\r' }, { 't', '\t' },
                      { 'v', '\v' }, { '"', '"' }, { '?', '?' }, { '\'', '\'' }, { '\\', '\\' } };
            bool done = false;
            for (const auto &pair : simple) {
                if (e == pair[0]) {
                    text += QLatin1Char(pair[1]);
                    done = true;
                    break;
                }
            }
            // Either "\x" with hex digits or an octal run of any length; the code is cut to 16
            // bits. "\x41" and "\101" both give 'A'. An escape letter not in simple, such as "\q",
            // adds nothing.
            if (!done && (e == 'x' || (e >= '0' && e <= '7'))) {
                const bool hex = e == 'x';
                uint code = hex ? 0 : uint(e - '0');
                // "\x" with no hex digit after it adds nothing.
                if (hex && (i >= raw.size() || !isHexDigit(uchar(raw.at(i))))) {
                    keep = text.size();
                    continue;
                }
                while (i < raw.size()) {
                    const uchar d = uchar(raw.at(i));
                    if (hex && isHexDigit(d))
                        code = code * 16 + uint(QByteArray(1, char(d)).toInt(nullptr, 16));
                    else if (!hex && d >= '0' && d <= '7')
                        code = code * 8 + (d - '0');
                    else
                        break;
                    ++i;
                }
                text += QChar(ushort(code));
            }
            keep = text.size();
        } else if (c == '"') {
            ++i;
            wasQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            if (!wasQuoted)
                chopTrailingSpaces(text, keep);
            isList = true;
            list.append(text);
            text.clear();
            wasQuoted = false;
            ++i;
            skipSpaces();
        } else {
            // Copies the run of plain bytes up to the next backslash, quote or unquoted comma in
            // one step, as Latin-1.
            int j = i + 1;
            while (j < raw.size() && raw.at(j) != '\\' && raw.at(j) != '"' && (raw.at(j) != ',' || inQuotes))
                ++j;
            text += QString::fromLatin1(raw.constData() + i, j - i);
            i = j;
        }
    }
    if (!wasQuoted)
        chopTrailingSpaces(text, keep);
    if (!isList)
        return text;
    list.append(text);
    return list;
}

// A value's text as the value it stands for.
QVariant readValue(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        // The prefix is 11 characters and the closing parenthesis is dropped, hence size - 12.
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.midRef(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        // write never produces this form; its payload is read as a QDataStream in the Qt 4.0
        // format.
        if (text.startsWith(QLatin1String("@Variant("))) {
            QByteArray bytes = text.midRef(9, text.size() - 10).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
    }
    // Undoes the doubling from valueText. Any other text starting with "@" is returned unchanged.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// The part of a line QSettings reads: a ";" outside quotes and not behind a backslash starts a
// comment that runs to the end of the line. equals is set to the first "=" outside quotes, -1
// for none.
QByteArray withoutComment(const QByteArray &line, int &equals)
{
    equals = -1;
    bool inQuotes = false;
    for (int i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        // Skipping the character after a backslash keeps an escaped quote from toggling inQuotes.
        if (c == '\\')
            ++i;
        else if (c == '"')
            inQuotes = !inQuotes;
        else if (c == '=' && !inQuotes && equals < 0)
            equals = i;
        else if (c == ';' && !inQuotes)
            return line.left(i);
    }
    return line;
}

} // namespace

QByteArray write(const QVariantMap &values)
{
    // An empty map gives empty bytes, not even a section header.
    if (values.isEmpty())
        return QByteArray();
    QByteArray out("[General]\n");
    // QVariantMap iterates in key order, so the output is sorted by key.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        appendKey(it.key(), out);
        out += '=';
        appendValue(valueText(it.value()), out);
        out += '\n';
    }
    return out;
}

QVariantMap read(const QByteArray &text)
{
    QVariantMap values;
    bool general = true;
    for (QByteArray line : text.split('\n')) {
        // Drops the CR of CRLF line ends.
        if (line.endsWith('\r'))
            line.chop(1);
        int equals = -1;
        line = withoutComment(line, equals);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';'))
            continue;
        // The text between "[" and "]", or up to the end when "]" is missing, names the section.
        // Only an empty name or "General" keeps the lines after it, so "[Other]" skips everything
        // until the next header.
        if (trimmed.startsWith('[')) {
            const int end = trimmed.indexOf(']');
            const QByteArray section = trimmed.mid(1, (end < 0 ? trimmed.size() : end) - 1).trimmed();
            general = section.isEmpty() || section == "General";
            continue;
        }
        if (!general || equals < 0)
            continue;
        // The key is the part before the first "=" outside quotes, trimmed and decoded. An empty
        // key skips the line.
        const QString key = readKey(line.left(equals).trimmed());
        if (key.isEmpty())
            continue;
        const QVariant texts = readTexts(line.mid(equals + 1));
        // Only a single text goes through readValue; a list stays a QStringList with its "@" forms
        // untouched. When a key repeats, the later line wins.
        values.insert(key, texts.type() == QVariant::String ? readValue(texts.toString()) : texts);
    }
    return values;
}

} // namespace IniText
