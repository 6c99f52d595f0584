/*
 * Computes SHA-256 digests and HMAC-SHA256 through OpenSSL's EVP interface. A Sha256Context
 * carries one EVP digest context through Sha256Initialise, any number of Sha256Update calls and
 * Sha256Finalise. Its failed flag, checked by each step, turns any failing OpenSSL call into an
 * all-zero digest rather than a partial one. hmac_sha256 builds and frees its own MAC context on
 * every call. Both use process-wide algorithm objects fetched on first use.
 */
#include "sha256.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>

namespace {

// Fetched once per process; OpenSSL's algorithm objects may be shared by every thread.
const EVP_MD *sha256Algorithm()
{
    // A function-local static is initialised once even when threads race. A failed fetch stays
    // null for the whole process, and every context then reports failure.
    static EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

EVP_MAC *hmacAlgorithm()
{
    static EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

} // namespace

Sha256Context::~Sha256Context()
{
    EVP_MD_CTX_free(md);
}

void Sha256Initialise(Sha256Context *context)
{
    // The EVP context is reused by later Initialise calls on the same Sha256Context and freed only
    // by its destructor.
    if (!context->md)
        context->md = EVP_MD_CTX_new();
    context->failed = !context->md || !sha256Algorithm()
        || EVP_DigestInit_ex2(context->md, sha256Algorithm(), nullptr) != 1;
}

void Sha256Update(Sha256Context *context, const void *buffer, uint32_t size)
{
    if (context->failed || !context->md)
        return;
    if (EVP_DigestUpdate(context->md, buffer, size) != 1)
        context->failed = true;
}

void Sha256Finalise(Sha256Context *context, SHA256_HASH *digest)
{
    unsigned int length = 0;
    // A failed or short final is zeroed rather than left half-written, so the caller never reads
    // stale bytes.
    if (context->failed || !context->md || EVP_DigestFinal_ex(context->md, digest->bytes, &length) != 1
        || length != SHA256_HASH_SIZE) {
        std::memset(digest->bytes, 0, SHA256_HASH_SIZE);
    }
    context->failed = true; // finalised: only a new Sha256Initialise makes it usable again
}

void Sha256Calculate(const void *buffer, uint32_t size, SHA256_HASH *digest)
{
    Sha256Context context;
    Sha256Initialise(&context);
    Sha256Update(&context, buffer, size);
    Sha256Finalise(&context, digest);
}

size_t hmac_sha256(
    const void *key, size_t keyLength, const void *data, size_t dataLength, void *out, size_t outLength)
{
    EVP_MAC *mac = hmacAlgorithm();
    if (!mac)
        return 0;
    EVP_MAC_CTX *context = EVP_MAC_CTX_new(mac);
    if (!context)
        return 0;
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key is legal for HMAC; OpenSSL wants a valid pointer for it.
    static const unsigned char noKey = 0;
    unsigned char mac32[SHA256_HASH_SIZE];
    size_t length = 0;
    const bool ok = EVP_MAC_init(context, keyLength ? static_cast<const unsigned char *>(key) : &noKey,
                        keyLength, params)
            == 1
        && EVP_MAC_update(context, static_cast<const unsigned char *>(data), dataLength) == 1
        && EVP_MAC_final(context, mac32, &length, sizeof mac32) == 1 && length == SHA256_HASH_SIZE;
    EVP_MAC_CTX_free(context);
    if (!ok)
        return 0;
    // With outLength 16, the first 16 MAC bytes are copied and 16 is returned. With outLength 64,
    // 32 is still copied and returned.
    const size_t count = std::min(outLength, size_t(SHA256_HASH_SIZE));
    std::memcpy(out, mac32, count);
    return count;
}
