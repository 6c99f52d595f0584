#pragma once

// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104) over OpenSSL's EVP interface.

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

#define SHA256_HASH_SIZE 32

struct SHA256_HASH
{
    uint8_t bytes[SHA256_HASH_SIZE];
};

// Incremental digest state. Owns its OpenSSL context and releases it on destruction, so a
// context that is never finalised does not leak.
struct Sha256Context
{
    Sha256Context() = default;
    ~Sha256Context();
    Sha256Context(const Sha256Context &) = delete;
    Sha256Context &operator=(const Sha256Context &) = delete;

    evp_md_ctx_st *md = nullptr;
    bool failed = false;
};

// Starts a new digest (a context may be initialised again after it was finalised).
void Sha256Initialise(Sha256Context *context);
// Adds size bytes; may be called any number of times.
void Sha256Update(Sha256Context *context, const void *buffer, uint32_t size);
// Writes the 32-byte digest. A context whose OpenSSL calls failed yields all zero bytes.
void Sha256Finalise(Sha256Context *context, SHA256_HASH *digest);
// One-shot digest of buffer.
void Sha256Calculate(const void *buffer, uint32_t size, SHA256_HASH *digest);

// HMAC-SHA256 of data under key (a key longer than the 64-byte block is hashed first, as
// RFC 2104 says). Copies min(outLength, 32) bytes of the MAC to out and returns that count;
// 0 when OpenSSL failed.
size_t hmac_sha256(
    const void *key, size_t keyLength, const void *data, size_t dataLength, void *out, size_t outLength);
