/* Runs the browser build's crypto calls (built with emcc against the library cache) on the
 * inputs named on the command line and prints the results in hex, one line each, for
 * crypto.test.js to compare with Node's own OpenSSL.
 *   digest md5|sha1|sha256 HEX          encrypt|decrypt KEYHEX IVHEX HEX SPLIT
 * SPLIT feeds the input in two updates, the first SPLIT bytes long. A refused input prints
 * "refused". */
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static size_t unhex(const char* hex, unsigned char* out) {
  size_t n = strlen(hex) / 2;
  for (size_t i = 0; i < n; ++i) sscanf(hex + 2 * i, "%2hhx", &out[i]);
  return n;
}

static void print(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) printf("%02x", p[i]);
  printf("\n");
}

int main(int argc, char** argv) {
  static unsigned char in[4096], out[4096 + 32], key[32], iv[16];
  for (int i = 1; i < argc;) {
    if (!strcmp(argv[i], "digest")) {
      const EVP_MD* md = !strcmp(argv[i + 1], "md5")    ? EVP_md5()
                         : !strcmp(argv[i + 1], "sha1") ? EVP_sha1()
                                                        : EVP_sha256();
      size_t n = unhex(argv[i + 2], in);
      unsigned int len = 0;
      if (EVP_Digest(in, n, out, &len, md, NULL) != 1)
        printf("refused\n");
      else
        print(out, len);
      i += 3;
    } else {
      int enc = !strcmp(argv[i], "encrypt");
      unhex(argv[i + 1], key);
      unhex(argv[i + 2], iv);
      int n = (int)unhex(argv[i + 3], in), split = atoi(argv[i + 4]), a = 0, b = 0, c = 0;
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      int ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), NULL, key, iv, enc) == 1 &&
               EVP_CipherUpdate(ctx, out, &a, in, split) == 1 &&
               EVP_CipherUpdate(ctx, out + a, &b, in + split, n - split) == 1 &&
               EVP_CipherFinal_ex(ctx, out + a + b, &c) == 1;
      EVP_CIPHER_CTX_free(ctx);
      if (ok)
        print(out, (size_t)(a + b + c));
      else
        printf("refused\n");
      i += 5;
    }
  }
  return 0;
}
