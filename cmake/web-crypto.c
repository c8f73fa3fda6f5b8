/* The browser build's libcrypto: the few EVP calls the store makes (AES-256-CBC with PKCS#7
 * padding, looked up by name or by function, and one-shot MD5, SHA-1 and SHA-256), over OpenSSL's
 * own AES, SHA and MD5 cores. The whole library with its providers is most of a megabyte of
 * WebAssembly; these calls are all the store uses, and the key files come out byte for byte the
 * same. */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/aes.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <stdlib.h>
#include <string.h>

enum { kBlock = 16 };

struct evp_cipher_st {
  int key_bits;
};

struct evp_md_st {
  int kind; /* 0 MD5, 1 SHA-1, 2 SHA-256 */
};

struct evp_cipher_ctx_st {
  AES_KEY key;
  unsigned char iv[kBlock];
  unsigned char buf[kBlock]; /* a partial block, or (decrypting) the last whole one */
  int buffered;
  int encrypt;
};

static EVP_CIPHER kAes256Cbc = {256};
static const EVP_MD kMd5 = {0}, kSha1 = {1}, kSha256 = {2};

const EVP_CIPHER* EVP_aes_256_cbc(void) {
  return &kAes256Cbc;
}
/* OpenSSL 3's look-up by name, for the one cipher there is; never freed by the store. */
EVP_CIPHER* EVP_CIPHER_fetch(OSSL_LIB_CTX* ctx, const char* algorithm, const char* properties) {
  (void)ctx;
  (void)properties;
  return algorithm && strcmp(algorithm, "AES-256-CBC") == 0 ? &kAes256Cbc : NULL;
}
const EVP_MD* EVP_md5(void) {
  return &kMd5;
}
const EVP_MD* EVP_sha1(void) {
  return &kSha1;
}
const EVP_MD* EVP_sha256(void) {
  return &kSha256;
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) {
  return calloc(1, sizeof(EVP_CIPHER_CTX));
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  if (!ctx) return;
  OPENSSL_cleanse(ctx, sizeof(*ctx));
  free(ctx);
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                      const unsigned char* key, const unsigned char* iv, int enc) {
  if (cipher != &kAes256Cbc || impl || !key || !iv) return 0;
  ctx->encrypt = enc != 0;
  if ((ctx->encrypt ? AES_set_encrypt_key(key, 256, &ctx->key)
                    : AES_set_decrypt_key(key, 256, &ctx->key)) != 0)
    return 0;
  memcpy(ctx->iv, iv, kBlock);
  ctx->buffered = 0;
  return 1;
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                     int inl) {
  *outl = 0;
  if (inl < 0) return 0;
  while (inl > 0) {
    int take = kBlock - ctx->buffered;
    /* Decrypting, a whole block is held back until more comes: it may carry the padding. */
    if (ctx->buffered == kBlock) {
      AES_cbc_encrypt(ctx->buf, out, kBlock, &ctx->key, ctx->iv, ctx->encrypt);
      out += kBlock;
      *outl += kBlock;
      ctx->buffered = 0;
      continue;
    }
    if (take > inl) take = inl;
    memcpy(ctx->buf + ctx->buffered, in, (size_t)take);
    ctx->buffered += take;
    in += take;
    inl -= take;
    if (ctx->buffered == kBlock && ctx->encrypt) {
      AES_cbc_encrypt(ctx->buf, out, kBlock, &ctx->key, ctx->iv, AES_ENCRYPT);
      out += kBlock;
      *outl += kBlock;
      ctx->buffered = 0;
    }
  }
  return 1;
}

int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  unsigned char block[kBlock];
  int pad, i;
  *outl = 0;
  if (ctx->encrypt) {
    pad = kBlock - ctx->buffered;
    memset(ctx->buf + ctx->buffered, pad, (size_t)pad);
    AES_cbc_encrypt(ctx->buf, out, kBlock, &ctx->key, ctx->iv, AES_ENCRYPT);
    *outl = kBlock;
    ctx->buffered = 0;
    return 1;
  }
  if (ctx->buffered != kBlock) return 0;
  AES_cbc_encrypt(ctx->buf, block, kBlock, &ctx->key, ctx->iv, AES_DECRYPT);
  ctx->buffered = 0;
  pad = block[kBlock - 1];
  if (pad < 1 || pad > kBlock) return 0;
  for (i = kBlock - pad; i < kBlock; ++i)
    if (block[i] != pad) return 0;
  memcpy(out, block, (size_t)(kBlock - pad));
  *outl = kBlock - pad;
  return 1;
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size,
               const EVP_MD* type, ENGINE* impl) {
  if (impl) return 0;
  if (type == &kMd5) {
    MD5_CTX c;
    if (!MD5_Init(&c) || !MD5_Update(&c, data, count) || !MD5_Final(md, &c)) return 0;
    if (size) *size = MD5_DIGEST_LENGTH;
  } else if (type == &kSha1) {
    SHA_CTX c;
    if (!SHA1_Init(&c) || !SHA1_Update(&c, data, count) || !SHA1_Final(md, &c)) return 0;
    if (size) *size = SHA_DIGEST_LENGTH;
  } else if (type == &kSha256) {
    SHA256_CTX c;
    if (!SHA256_Init(&c) || !SHA256_Update(&c, data, count) || !SHA256_Final(md, &c)) return 0;
    if (size) *size = SHA256_DIGEST_LENGTH;
  } else {
    return 0;
  }
  return 1;
}
