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

// CTR is its own inverse: encryption and decryption are the same keystream XOR.
int runCtr(const unsigned char *in, int length, const unsigned char *key, const unsigned char *iv,
    unsigned char *out, bool encrypt)
{
    if (length < 0 || !aes256Ctr()) {
        aes_sha256_ctr::handleErrors();
        return -1;
    }
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    if (!context) {
        aes_sha256_ctr::handleErrors();
        return -1;
    }
    int written = 0;
    int finalWritten = 0;
    const bool ok = EVP_CipherInit_ex2(context, aes256Ctr(), key, iv, encrypt ? 1 : 0, nullptr) == 1
        && (length == 0 || EVP_CipherUpdate(context, out, &written, in, length) == 1)
        && EVP_CipherFinal_ex(context, out + written, &finalWritten) == 1;
    EVP_CIPHER_CTX_free(context);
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
    return runCtr(plaintext, length, key, iv, out, true);
}

int aes_sha256_ctr::decrypt(const unsigned char *ciphertext, int length, const unsigned char *key,
    const unsigned char *iv, unsigned char *out)
{
    return runCtr(ciphertext, length, key, iv, out, false);
}

void aes_sha256_ctr::handleErrors()
{
    ERR_clear_error();
    qInfo() << "encrypt/decrypt error";
}
