/*
 * Escapes byte by byte with a 16-character hex table, two digits per byte: "a\nb%" becomes
 * "a%0Ab%25".
 */
#include "logtext.h"

QByteArray logText(const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || byte == '%') {
            line += '%';
            line += hex[byte >> 4];
            line += hex[byte & 0xf];
        } else {
            line += c;
        }
    }
    return line;
}
