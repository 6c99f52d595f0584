/*
 * Checks a chunked body with a state machine whose state, digit count and remaining size last
 * between calls to take, so a body may be split at any byte. Size digits build up in m_left, line
 * ends lead to the chunk's data, which is skipped in runs, and a zero size leads to the closing
 * CRLF; any unexpected byte sets Broken, which then stays.
 */
#include "chunkedbody.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Size digits that fit in the count with room to spare.
constexpr int kMaxSizeDigits = 15;

int hexValue(char c)
{
    static const char digits[] = "0123456789abcdef";
    // The null check matters because strchr also finds the string's terminating null, which would
    // read as the digit 16.
    const char *at = c ? std::strchr(digits, std::tolower(static_cast<unsigned char>(c))) : nullptr;
    return at ? int(at - digits) : -1;
}

} // namespace

bool ChunkedBodyCheck::take(const char *data, size_t size)
{
    const auto follow = [this](bool expected, Expect next) { m_expect = expected ? next : Expect::Broken; };
    for (size_t i = 0; i < size && m_expect != Expect::Broken; ++i) {
        const char c = data[i];
        switch (m_expect) {
        case Expect::SizeDigit:
        case Expect::SizeOrEnd: {
            const int digit = hexValue(c);
            // At most 15 digits, so the size stays below 2^60; e.g. "1a" gives 1, then 1*16+10 =
            // 26.
            if (digit >= 0 && m_digits < kMaxSizeDigits) {
                m_left = m_left * 16 + uint64_t(digit);
                ++m_digits;
                m_expect = Expect::SizeOrEnd;
            } else if (m_expect == Expect::SizeOrEnd && (c == ';' || c == ' ' || c == '\t')) {
                m_expect = Expect::Extension;
            } else if (m_expect == Expect::SizeOrEnd && c == '\r') {
                m_expect = Expect::SizeLineFeed;
            } else {
                m_expect = Expect::Broken;
            }
            break;
        }
        case Expect::Extension:
            if (c == '\r')
                m_expect = Expect::SizeLineFeed;
            else if (c == '\n' || c == '\0')
                m_expect = Expect::Broken;
            break;
        // A zero size marks the last chunk, after which only CRLF may follow, so a trailer line
        // breaks the form.
        case Expect::SizeLineFeed:
            m_digits = 0;
            if (c != '\n')
                m_expect = Expect::Broken;
            else
                m_expect = m_left == 0 ? Expect::EndReturn : Expect::Data;
            break;
        case Expect::Data: {
            // The chunk's data, however many of its bytes came with this piece.
            const uint64_t taken = std::min<uint64_t>(m_left, size - i);
            m_left -= taken;
            // One less, since the loop's own increment steps past the last taken byte; e.g. 10
            // left with 4 bytes in the piece leaves 6 and stays in Data.
            i += size_t(taken) - 1;
            if (m_left == 0)
                m_expect = Expect::DataReturn;
            break;
        }
        case Expect::DataReturn:
            follow(c == '\r', Expect::DataLineFeed);
            break;
        case Expect::DataLineFeed:
            follow(c == '\n', Expect::SizeDigit);
            break;
        case Expect::EndReturn:
            follow(c == '\r', Expect::EndLineFeed);
            break;
        case Expect::EndLineFeed:
            follow(c == '\n', Expect::Done);
            break;
        case Expect::Done:
        case Expect::Broken:
            break;
        }
    }
    return m_expect != Expect::Broken;
}
