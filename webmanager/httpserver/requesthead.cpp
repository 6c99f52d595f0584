/*
 * Walks the header section line by line, checking each line's form and collecting the
 * Content-Length and Transfer-Encoding values. Those values then decide the RequestFraming stored
 * with the result.
 */
#include "requesthead.h"

namespace {

bool isTokenCharacter(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // Besides letters and digits, these are the other characters HTTP allows in a token.
    static const QByteArray others = "!#$%&'*+-.^_`|~";
    return others.contains(c);
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenCharacter(c))
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The value without the blanks around it.
QByteArray trimmedValue(const QByteArray &value)
{
    int first = 0;
    int last = value.size();
    // Only space and tab are trimmed, unlike QByteArray::trimmed, which removes other white space
    // too.
    while (first < last && isBlank(value.at(first)))
        ++first;
    while (last > first && isBlank(value.at(last - 1)))
        --last;
    return value.mid(first, last - first);
}

} // namespace

RequestHead::RequestHead(const QByteArray &section)
    : m_framing({}, {})
{
    QList<QByteArray> contentLengths;
    QList<QByteArray> transferEncodings;
    m_wellFormed = read(section, contentLengths, transferEncodings);
    m_framing = RequestFraming(contentLengths, transferEncodings);
}

bool RequestHead::read(
    const QByteArray &section, QList<QByteArray> &contentLengths, QList<QByteArray> &transferEncodings)
{
    if (section.contains('\0'))
        return false;
    QByteArray version;
    int hosts = 0;
    int begin = 0;
    for (bool requestLine = true;; requestLine = false) {
        const int feed = section.indexOf('\n', begin);
        // The feed == begin test also keeps section.at(feed - 1) from reading before the line; a
        // section without its empty line ends here.
        if (feed < 0 || feed == begin || section.at(feed - 1) != '\r')
            return false; // no line feed, or a bare one
        const QByteArray line = section.mid(begin, feed - 1 - begin);
        begin = feed + 1;
        if (line.contains('\r'))
            return false;
        if (requestLine) {
            // The version is what follows the last space; with no space, it is the whole line.
            version = line.mid(line.lastIndexOf(' ') + 1);
            continue;
        }
        if (line.isEmpty())
            break; // the end of the section
        const int colon = line.indexOf(':');
        const QByteArray name = line.left(colon);
        // A folded line begins with a blank, and a name followed by one is not a token.
        if (colon < 0 || !isToken(name))
            return false;
        const QByteArray value = trimmedValue(line.mid(colon + 1));
        if (name.compare("Host", Qt::CaseInsensitive) == 0)
            ++hosts;
        else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLengths.append(value);
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transferEncodings.append(value);
    }
    // Example: an HTTP/1.0 request with no Host passes, an HTTP/1.1 request with none fails, and
    // two Host lines fail in any version.
    return hosts <= 1 && (hosts == 1 || version != "HTTP/1.1");
}
