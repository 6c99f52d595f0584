#include "aes_sha256_ctr.h"

#include <QDebug>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

const EVP_CIPHER *aes256Ctr()
{
    // Fetched once; OpenSSL's algorithm objects may be shared by every thread.
    static EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    return cipher;
}

// One cipher context per thread, made on first use and re-initialised for every message: a
// context is never shared between threads, and the algorithm is bound to it only once.
class ThreadContext
{
public:
    ~ThreadContext() { EVP_CIPHER_CTX_free(m_context); }

    EVP_CIPHER_CTX *start(const unsigned char *key, const unsigned char *iv)
    {
        if (!m_context) {
            m_context = EVP_CIPHER_CTX_new();
            m_bound = false;
        }
        if (!m_context || !aes256Ctr())
            return nullptr;
        if (EVP_CipherInit_ex2(m_context, m_bound ? nullptr : aes256Ctr(), key, iv, 1, nullptr) != 1) {
            // Start from a fresh context next time rather than from one in an unknown state.
            EVP_CIPHER_CTX_free(m_context);
            m_context = nullptr;
            return nullptr;
        }
        m_bound = true;
        return m_context;
    }

private:
    EVP_CIPHER_CTX *m_context = nullptr;
    bool m_bound = false;
};

thread_local ThreadContext threadContext;

// CTR is its own inverse: encryption and decryption are the same keystream XOR.
int runCtr(const unsigned char *in, int length, const unsigned char *key, const unsigned char *iv,
    unsigned char *out)
{
    if (length < 0) {
        aes_sha256_ctr::handleErrors();
        return -1;
    }
    EVP_CIPHER_CTX *context = threadContext.start(key, iv);
    int written = 0;
    int finalWritten = 0;
    const bool ok = context && (length == 0 || EVP_CipherUpdate(context, out, &written, in, length) == 1)
        && EVP_CipherFinal_ex(context, out + written, &finalWritten) == 1;
    if (!ok) {
        aes_sha256_ctr::handleErrors();
        return -1;
    }
    return written + finalWritten;
}

} // namespace

int aes_sha256_ctr::encrypt(const unsigned char *plaintext, int length, const unsigned char *key,
    const unsigned char *iv, unsigned char *out)
{
    return runCtr(plaintext, length, key, iv, out);
}

int aes_sha256_ctr::decrypt(const unsigned char *ciphertext, int length, const unsigned char *key,
    const unsigned char *iv, unsigned char *out)
{
    return runCtr(ciphertext, length, key, iv, out);
}

EVP_CIPHER_CTX *aes_sha256_ctr::start(const unsigned char *key, const unsigned char *iv)
{
    EVP_CIPHER_CTX *context = threadContext.start(key, iv);
    if (!context)
        handleErrors();
    return context;
}

void aes_sha256_ctr::handleErrors()
{
    ERR_clear_error();
    qInfo() << "encrypt/decrypt error";
}
