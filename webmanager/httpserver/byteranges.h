#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a request's Range header asks of an answer body of a known size. A client may ask
// for at most MaxRanges ranges in a header of at most MaxHeaderLength bytes; ranges that
// overlap or touch are joined, so an answer in parts is never larger than the body and the
// parts' headers, whatever the header asks.
struct ByteRangePlan
{
    static constexpr size_t MaxRanges = 16;
    static constexpr size_t MaxHeaderLength = 512;

    enum Kind {
        Whole, // no usable Range header: the whole body, 200
        Partial, // the ranges below, 206 (one range plain, several as multipart/byteranges)
        Unsatisfiable, // 416: no range lies within the body, or too many were asked for, or the header is too
                       // long
    };
    struct Range
    {
        int64_t first = 0;
        int64_t last = 0; // inclusive
    };

    Kind kind = Whole;
    std::vector<Range> ranges; // sorted, disjoint and not touching

    // header: the Range header's value (empty when there is none).
    static ByteRangePlan forHeader(const std::string &header, int64_t size);
};

// The answer body and headers for a Partial plan.
struct PartialAnswer
{
    std::string contentType;
    std::string contentRange; // single range only
    std::string body;
};
PartialAnswer buildPartialAnswer(
    const ByteRangePlan &plan, const std::string &body, const std::string &contentType);
