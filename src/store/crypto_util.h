// AES-256-CBC for encrypted key files, and the digests that name them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace handhold {

class CryptoUtil {
 public:
  enum class HashAlgorithm : int { MD5 = 0, SHA1 = 1, SHA256 = 2 };

  CryptoUtil() = default;

  // The key text is fitted to 32 characters, the IV text to 16; with no IV the fitted key
  // stands in for it. Throws CryptoError when the fitted texts are not 32 and 16 bytes
  // (a non-ASCII character among those kept) or the data does not decrypt.
  static std::vector<uint8_t> Encrypt(std::span<const uint8_t> data, const std::string& key,
                                      const std::optional<std::string>& iv = std::nullopt);
  static std::vector<uint8_t> Decrypt(std::span<const uint8_t> data, const std::string& key,
                                      const std::optional<std::string>& iv = std::nullopt);
  // Lower-case hexadecimal digest of the text's UTF-8 bytes.
  static std::string Hash(const std::string& srcStr, HashAlgorithm algorithm);

  // Pads with spaces to n characters, then cuts after the n-th.
  static std::string fitText(const std::string& text, size_t n);

 private:
  struct Aes {
    uint8_t key[32];
    uint8_t iv[16];
  };
  static Aes createAES(const std::string& key, const std::optional<std::string>& iv);
};

}  // namespace handhold
