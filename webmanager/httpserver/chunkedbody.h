#pragma once

// Follows a chunked request body as its bytes are handed to the HTTP library and tells at the
// first byte that leaves the chunked form: a size of hexadecimal digits alone (no sign, no
// blank before it, no "0x"), optionally followed by an extension, each line ended by CRLF, and
// exactly as many data bytes as the size says before the CRLF that ends a chunk. The library
// reads sizes more loosely and takes data longer than its size as a shorter body followed by
// the next request; such a body is refused instead. A trailer after the last chunk is not
// read either (the library refuses it too).

#include <cstddef>
#include <cstdint>

class ChunkedBodyCheck
{
public:
    // Takes the next bytes of the body; false from the first byte that breaks the form on.
    bool take(const char *data, size_t size);
    // Starts over for the next body.
    void reset() { *this = ChunkedBodyCheck(); }

private:
    enum class Expect {
        SizeDigit,
        SizeOrEnd,
        Extension,
        SizeLineFeed,
        Data,
        DataReturn,
        DataLineFeed,
        EndReturn,
        EndLineFeed,
        Done,
        Broken
    };

    Expect m_expect = Expect::SizeDigit;
    int m_digits = 0;
    uint64_t m_left = 0; // of the chunk's size: the size read so far, then the data bytes to come
};
