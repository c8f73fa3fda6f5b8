// AES on the processor's instructions against OpenSSL's own AES-256-CBC: the same bytes both
// ways for every length around the block size, and the same padding refused.
#include "store/aes_ni.h"

#if HANDHOLD_AES_NI

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

namespace handhold::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// AES-256 takes a 32-byte key, and the IV is one 16-byte block. The arrays start unset, so whoever
// makes one must fill both.
struct Keys {
  uint8_t key[32];
  uint8_t iv[16];
};

Keys keysFrom(uint32_t seed) {
  Keys k;
  // A linear congruential step modulo 2^32. The top byte is taken because the low bits of such a
  // generator repeat after short cycles. The IV loop carries on from the same state, so a seed
  // always gives the same pair and a failure can be repeated.
  for (uint8_t& b : k.key) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  for (uint8_t& b : k.iv) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  return k;
}

// OpenSSL's result, or nothing when it refuses.
std::optional<Bytes> openssl(const Bytes& data, const Keys& k, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                 EVP_CIPHER_CTX_free);
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k.key, k.iv, encrypt), 1);
  // Padding adds 1 to 16 bytes when encrypting, so one spare block is enough: 16 bytes in give 32
  // out.
  Bytes out(data.size() + 16);
  int n1 = 0, n2 = 0;
  EXPECT_EQ(
      EVP_CipherUpdate(ctx.get(), out.data(), &n1, data.data(), static_cast<int>(data.size())), 1);
  // When decrypting, this call checks the padding. A refusal is a result the callers compare, so
  // it is returned and not reported as a test failure.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

class AesNi : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so no test reaches the AES
    // instructions without this check.
    if (!aes_ni::available()) GTEST_SKIP() << "this processor has no AES instructions";
  }
};

TEST_F(AesNi, GivesOpenSslsBytesBothWays) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Keys k = keysFrom(seed);
    // Up to 50 crosses three block boundaries (15, 16, 17 up to 47, 48, 49) and includes empty
    // input, which still seals to one block of padding.
    for (size_t n = 0; n <= 50; ++n) {
      Bytes data(n);
      for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + seed);
      const Bytes sealed = aes_ni::encrypt(data, k.key, k.iv);
      EXPECT_EQ(std::optional<Bytes>(sealed), openssl(data, k, true)) << "length " << n;
      EXPECT_EQ(aes_ni::decrypt(sealed, k.key, k.iv), std::optional<Bytes>(data)) << "length " << n;
    }
  }
}

TEST_F(AesNi, ThePublishedCbcExampleOfA256BitKey) {
  // NIST SP 800-38A, F.2.5: the first block; the padding adds a second.
  Keys k;
  const uint8_t key[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                           0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                           0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
  std::copy(std::begin(key), std::end(key), k.key);
  for (int i = 0; i < 16; ++i) k.iv[i] = static_cast<uint8_t>(i);
  const Bytes plain = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                       0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
  const Bytes first = {0xf5, 0x8c, 0x4c, 0x04, 0xd6, 0xe5, 0xf1, 0xba,
                       0x77, 0x9e, 0xab, 0xfb, 0x5f, 0x7b, 0xfb, 0xd6};
  const Bytes sealed = aes_ni::encrypt(plain, k.key, k.iv);
  // Stops the test here if the size is wrong, since the next line reads 16 bytes from the result.
  ASSERT_EQ(sealed.size(), 32u);
  EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + 16), first);
}

TEST_F(AesNi, RefusesThePaddingOpenSslRefuses) {
  const Keys k = keysFrom(9);
  // A last block whose plain bytes end as given, made by encrypting it without padding.
  auto endingIn = [&](std::initializer_list<uint8_t> tail) {
    // The filler 0x41 is 65, above the largest pad length of 16, so only the tail can form valid
    // padding.
    Bytes block(16, 0x41);
    std::copy(tail.begin(), tail.end(), block.end() - static_cast<long>(tail.size()));
    Bytes sealed = aes_ni::encrypt(block, k.key, k.iv);
    // In CBC a block decrypts from itself and the one before it, so the first still opens
    // correctly without the second.
    sealed.resize(16);  // the padding block goes: the data ends in `tail`
    return sealed;
  };
  // The last byte n must lie in 1 to 16 and the last n bytes must all equal n. Ending in 3, 2
  // fails because n is 2 and the byte before it is 3. A full block of 16s is good and leaves an
  // empty plaintext, which still counts as a value.
  const struct {
    const char* name;
    Bytes sealed;
    bool good;
  } cases[] = {
      {"pad 1", endingIn({1}), true},
      {"pad 16", endingIn({16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}), true},
      {"pad 0", endingIn({0}), false},
      {"pad 17", endingIn({17}), false},
      {"pad 2 over a 3", endingIn({3, 2}), false},
      {"pad 2", endingIn({2, 2}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(aes_ni::decrypt(c.sealed, k.key, k.iv).has_value(), c.good);
    EXPECT_EQ(openssl(c.sealed, k, false).has_value(), c.good);
  }
}

}  // namespace
}  // namespace handhold::testing

#endif
