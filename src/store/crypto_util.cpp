#include "store/crypto_util.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <optional>

#include "store/aes_ni.h"
#include "store/value.h"

namespace handhold {
namespace {

// Lets unique_ptr release the context on each path out of run, including the throws.
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The cipher wants exactly n bytes: the text padded with spaces to n characters, then cut
// after the n-th. Characters are counted in 16-bit units and then encoded as UTF-8, so only
// ASCII fits: the first non-ASCII byte among the first n marks a character that is kept and
// takes more than one byte. (Counting bytes equals counting characters up to that point.)
void fitBytes(const std::string& text, uint8_t* out, size_t n, const char* what) {
  for (size_t i = 0; i < n; ++i) {
    auto c =
        i < text.size() ? static_cast<unsigned char>(text[i]) : static_cast<unsigned char>(' ');
    if (c >= 0x80)
      throw CryptoError(
          std::string("Specified ") + what + " is not a valid size for this algorithm: " + what +
          " text must be ASCII within its first " + std::to_string(n) + " characters");
    out[i] = c;
  }
}

// The algorithm is looked up once; each call still makes a cipher object of its own.
const EVP_CIPHER* aes256cbc() {
#if defined(__EMSCRIPTEN__)
  // The browser build's small EVP (cmake/web-crypto.c) has no providers to look in.
  return EVP_aes_256_cbc();
#else
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  if (!cipher) throw CryptoError("no AES-256-CBC in this OpenSSL");
  return cipher;
#endif
}

constexpr const char* kBadPadding = "Padding is invalid: wrong key or damaged data";

std::vector<uint8_t> run(std::span<const uint8_t> data, const uint8_t (&key)[32],
                         const uint8_t (&iv)[16], bool encrypt) {
  if (!encrypt && (data.empty() || data.size() % 16 != 0))
    throw CryptoError("encrypted data length " + std::to_string(data.size()) +
                      " is not a whole number of blocks");
  if (data.size() > static_cast<size_t>(INT32_MAX - 32))
    throw CryptoError("data too long to encrypt");
#if HANDHOLD_AES_NI
  if (aes_ni::available()) {
    if (encrypt) return aes_ni::encrypt(data, key, iv);
    std::optional<std::vector<uint8_t>> plain = aes_ni::decrypt(data, key, iv);
    if (!plain) throw CryptoError(kBadPadding);
    return std::move(*plain);
  }
#endif
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CryptoError("cannot create cipher context");
  if (EVP_CipherInit_ex(ctx.get(), aes256cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
    throw CryptoError("cannot set up AES-256-CBC");
  std::vector<uint8_t> out(data.size() + 16);
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, data.data(), static_cast<int>(data.size())) != 1)
    throw CryptoError(encrypt ? "encryption failed" : "decryption failed");
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
    throw CryptoError(encrypt ? "encryption failed" : kBadPadding);
  out.resize(static_cast<size_t>(n1) + static_cast<size_t>(n2));
  return out;
}

}  // namespace

std::string CryptoUtil::fitText(const std::string& text, size_t n) {
  // Counting bytes equals counting characters up to the first non-ASCII one, and past that
  // point the fitted text is refused anyway.
  std::string s = text;
  // With n = 5, "abc" gains two spaces, while "abcdefg" skips this line and is cut to "abcde".
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s.substr(0, n);
}

CryptoUtil::Aes CryptoUtil::createAES(const std::string& key,
                                      const std::optional<std::string>& iv) {
  Aes aes;
  fitBytes(key, aes.key, 32, "key");
  // With no IV the fitted key stands in: its first 16 bytes.
  if (iv)
    fitBytes(*iv, aes.iv, 16, "IV");
  else
    std::memcpy(aes.iv, aes.key, 16);
  return aes;
}

std::vector<uint8_t> CryptoUtil::Encrypt(std::span<const uint8_t> data, const std::string& key,
                                         const std::optional<std::string>& iv) {
  Aes aes = createAES(key, iv);
  return run(data, aes.key, aes.iv, true);
}

std::vector<uint8_t> CryptoUtil::Decrypt(std::span<const uint8_t> data, const std::string& key,
                                         const std::optional<std::string>& iv) {
  Aes aes = createAES(key, iv);
  return run(data, aes.key, aes.iv, false);
}

std::string CryptoUtil::Hash(const std::string& srcStr, HashAlgorithm algorithm) {
  const EVP_MD* md = nullptr;
  switch (algorithm) {
    case HashAlgorithm::MD5:
      md = EVP_md5();
      break;
    case HashAlgorithm::SHA1:
      md = EVP_sha1();
      break;
    case HashAlgorithm::SHA256:
      md = EVP_sha256();
      break;
  }
  // An integer cast to the enum that matches no case leaves md null and ends up here.
  if (!md)
    throw StoreError("unknown hash algorithm " + std::to_string(static_cast<int>(algorithm)));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(srcStr.data(), srcStr.size(), digest, &len, md, nullptr) != 1)
    throw StoreError("digest failed");
  // Lower case matters beyond looks: the store names key files by this digest, and its search for
  // stale temporaries rejects upper-case digits.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(len * 2, '0');
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: byte 0xAF gives "af". A SHA-256 digest of 32 bytes thus becomes 64
    // characters.
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace handhold
