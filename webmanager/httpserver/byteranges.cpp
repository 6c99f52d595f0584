/*
 * Parses an HTTP Range header against a body size into a plan, then builds the partial answer from
 * that plan. forHeader() returns the plan in its default kind when there is no "=", when the unit
 * is not "bytes", when a spec is malformed or when the header has no specs. It returns
 * Unsatisfiable when the header is too long, has too many specs or no spec reaches into the body.
 * Otherwise it returns Partial, with the ranges sorted and merged. buildPartialAnswer() sends a
 * single range plainly and several ranges as multipart/byteranges with a random boundary.
 */
#include "byteranges.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// Returns text[begin, end) with spaces and tabs removed from both ends.
std::string trimmed(const std::string &text, size_t begin, size_t end)
{
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// Decimal digits to a number, saturating at the largest value; false for anything else.
bool parseNumber(const std::string &digits, int64_t &value)
{
    if (digits.empty())
        return false;
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // The check comes before the multiply: when value exceeds (max - digit) / 10, value * 10 +
        // digit would pass INT64_MAX, so the value saturates at max. Later digits leave it there.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            value = std::numeric_limits<int64_t>::max();
        else
            value = value * 10 + digit;
    }
    return true;
}

enum class SpecResult { Valid, OutsideBody, Malformed };

// One "first-last", "first-" or "-suffixLength" against a body of size bytes.
SpecResult resolveSpec(const std::string &spec, int64_t size, ByteRangePlan::Range &range)
{
    // Splits at the first dash: "-500" is a suffix, "500-" is open-ended and "0-499" is closed.
    const size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return SpecResult::Malformed;
    const std::string firstText = spec.substr(0, dash);
    const std::string lastText = spec.substr(dash + 1);
    int64_t first = 0;
    int64_t last = 0;
    if (firstText.empty()) {
        int64_t suffix = 0;
        if (!parseNumber(lastText, suffix))
            return SpecResult::Malformed;
        // A zero-length suffix, or an empty body, selects no byte.
        if (suffix == 0 || size == 0)
            return SpecResult::OutsideBody;
        // A suffix longer than the body is clamped to the start: with size 1000, "-500" gives
        // 500-999 and "-5000" gives 0-999.
        range = { std::max<int64_t>(0, size - suffix), size - 1 };
        return SpecResult::Valid;
    }
    if (!parseNumber(firstText, first))
        return SpecResult::Malformed;
    if (lastText.empty()) {
        // An open end means "to the last byte"; the clamp below limits it.
        last = std::numeric_limits<int64_t>::max();
    } else if (!parseNumber(lastText, last) || last < first) {
        return SpecResult::Malformed;
    }
    // A start past the end counts as outside the body, not as malformed. An end past the body is
    // clamped: with size 1000, "900-2000" gives 900-999.
    if (first >= size)
        return SpecResult::OutsideBody;
    range = { first, std::min(last, size - 1) };
    return SpecResult::Valid;
}

// For example "bytes 0-499/1000".
std::string contentRangeOf(const ByteRangePlan::Range &range, int64_t size)
{
    return "bytes " + std::to_string(range.first) + '-' + std::to_string(range.last) + '/'
        + std::to_string(size);
}

} // namespace

ByteRangePlan ByteRangePlan::forHeader(const std::string &header, int64_t size)
{
    ByteRangePlan plan;
    // A header over the length limit is refused before any parsing.
    if (header.size() > MaxHeaderLength) {
        plan.kind = Unsatisfiable;
        return plan;
    }
    const size_t equals = header.find('=');
    if (equals == std::string::npos)
        return plan;
    std::string unit = trimmed(header, 0, equals);
    std::transform(
        unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (unit != "bytes")
        return plan; // a unit this server does not know: the Range header is ignored

    std::vector<Range> ranges;
    size_t specs = 0;
    size_t begin = equals + 1;
    // The <= also processes the text after the last comma. Empty pieces, as in "0-1, ,5-6", are
    // skipped and not counted.
    while (begin <= header.size()) {
        size_t end = header.find(',', begin);
        if (end == std::string::npos)
            end = header.size();
        const std::string spec = trimmed(header, begin, end);
        begin = end + 1;
        if (spec.empty())
            continue;
        // Specs are counted before they are resolved, so specs outside the body also count toward
        // MaxRanges.
        if (++specs > MaxRanges) {
            plan.kind = Unsatisfiable;
            return plan;
        }
        Range range;
        switch (resolveSpec(spec, size, range)) {
        case SpecResult::Malformed:
            // One malformed spec discards the whole header, including the valid specs before it.
            return plan; // an invalid Range header is ignored
        case SpecResult::OutsideBody:
            break;
        case SpecResult::Valid:
            ranges.push_back(range);
            break;
        }
    }
    // "bytes=" with no specs is ignored, the same as an invalid header.
    if (specs == 0)
        return plan;
    // The header had specs, but every one lay outside the body.
    if (ranges.empty()) {
        plan.kind = Unsatisfiable;
        return plan;
    }

    // Sorts by start, then merges ranges that overlap or touch: 0-99, 50-199 and 200-299 become
    // one range, 0-299.
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
    for (const Range &range : ranges) {
        if (!plan.ranges.empty() && range.first <= plan.ranges.back().last + 1)
            plan.ranges.back().last = std::max(plan.ranges.back().last, range.last);
        else
            plan.ranges.push_back(range);
    }
    plan.kind = Partial;
    return plan;
}

PartialAnswer buildPartialAnswer(
    const ByteRangePlan &plan, const std::string &body, const std::string &contentType)
{
    PartialAnswer answer;
    const int64_t size = int64_t(body.size());
    // A single range answers with the slice itself, under the original content type.
    if (plan.ranges.size() == 1) {
        const ByteRangePlan::Range &range = plan.ranges.front();
        answer.contentType = contentType;
        answer.contentRange = contentRangeOf(range, size);
        answer.body = body.substr(size_t(range.first), size_t(range.last - range.first + 1));
        return answer;
    }

    // 24 random hex digits and a terminating zero; a new boundary is chosen for each answer.
    char boundary[25] = {};
    for (int i = 0; i < 24; ++i)
        boundary[i] = "0123456789abcdef"[QRandomGenerator::global()->bounded(16)];
    answer.contentType = std::string("multipart/byteranges; boundary=") + boundary;
    // Each part is a delimiter line, an optional Content-Type, a Content-Range, a blank line, the
    // bytes and a CRLF. The closing delimiter ends with "--".
    for (const ByteRangePlan::Range &range : plan.ranges) {
        answer.body += std::string("--") + boundary + "\r\n";
        if (!contentType.empty())
            answer.body += "Content-Type: " + contentType + "\r\n";
        answer.body += "Content-Range: " + contentRangeOf(range, size) + "\r\n\r\n";
        answer.body.append(body, size_t(range.first), size_t(range.last - range.first + 1));
        answer.body += "\r\n";
    }
    answer.body += std::string("--") + boundary + "--\r\n";
    return answer;
}
