#pragma once

// AES-256 in counter mode over OpenSSL's EVP interface. The 16-byte IV is the initial
// counter block, taken as one big-endian 128-bit number incremented per block; there is no
// padding, so the output is exactly as long as the input.
//
// Each thread keeps one cipher context and re-initialises it for every message, so any
// thread may call these at any time.

struct evp_cipher_ctx_st;

class aes_sha256_ctr
{
public:
    // Both return the number of bytes written to out (equal to length), or -1 after any
    // failure of the EVP interface (logged by handleErrors). out must hold length bytes.
    static int encrypt(const unsigned char *plaintext, int length, const unsigned char *key,
        const unsigned char *iv, unsigned char *out);
    static int decrypt(const unsigned char *ciphertext, int length, const unsigned char *key,
        const unsigned char *iv, unsigned char *out);
    // The calling thread's context, initialised with key and IV, for a message given in pieces
    // with EVP_CipherUpdate (in and out may be the same buffer); nullptr after a failure
    // (logged). Valid until the thread's next call of this class.
    static evp_cipher_ctx_st *start(const unsigned char *key, const unsigned char *iv);
    static void handleErrors();
};
