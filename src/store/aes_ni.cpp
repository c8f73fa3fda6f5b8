/*
 * Encrypts and decrypts whole buffers with AES-256 in CBC mode using compiler intrinsics. Both
 * directions expand the key into fifteen round keys; decryption then derives a reversed schedule
 * from them. Each block is chained to the ciphertext block before it, the first to the IV. Callers
 * must check available() first, since the functions execute AES instructions without testing for
 * them.
 */
#include "store/aes_ni.h"

#if HANDHOLD_AES_NI

#include <wmmintrin.h>

#include <cstring>

namespace handhold::aes_ni {

namespace {

constexpr size_t kBlock = 16;
constexpr int kRounds = 14;
using Schedule = __m128i[kRounds + 1];

// Enables the instructions per function, so the rest of the program need not be built for them.
// Every function that uses the AES intrinsics needs it.
#define HH_AES [[gnu::target("aes,sse2")]]

// One step of the key expansion: the word before, spread over the four words of `key`.
HH_AES __m128i spread(__m128i key, __m128i word) {
  // Each shift moves the words up by one, so words a, b, c, d become a, a^b, a^b^c, a^b^c^d after
  // three rounds, and then word is mixed into all four.
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, word);
}

// FIPS 197's expansion of a 256-bit key: even round keys take the rotated, substituted last
// word with the round constant, odd ones the substituted word alone.
HH_AES void expand(const uint8_t (&key)[32], Schedule k) {
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  k[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
// These are macros because the round constant must be a compile-time immediate. 0xff copies the
// assist result's top word, which is rotated and has the constant; 0xaa copies the one below,
// which is only substituted.
#define HH_EVEN(i, rcon) \
  k[i] = spread(k[i - 2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(k[i - 1], rcon), 0xff))
#define HH_ODD(i) \
  k[i] = spread(k[i - 2], _mm_shuffle_epi32(_mm_aeskeygenassist_si128(k[i - 1], 0), 0xaa))
  // The order is fixed: each round key is made from the two before it.
  HH_EVEN(2, 0x01);
  HH_ODD(3);
  HH_EVEN(4, 0x02);
  HH_ODD(5);
  HH_EVEN(6, 0x04);
  HH_ODD(7);
  HH_EVEN(8, 0x08);
  HH_ODD(9);
  HH_EVEN(10, 0x10);
  HH_ODD(11);
  HH_EVEN(12, 0x20);
  HH_ODD(13);
  HH_EVEN(14, 0x40);
#undef HH_EVEN
#undef HH_ODD
}

// One initial XOR, thirteen full rounds, then a last round without MixColumns: fifteen keys in
// all.
HH_AES __m128i encryptBlock(__m128i x, const Schedule k) {
  x = _mm_xor_si128(x, k[0]);
  for (int r = 1; r < kRounds; ++r) x = _mm_aesenc_si128(x, k[r]);
  return _mm_aesenclast_si128(x, k[kRounds]);
}

// The equivalent inverse cipher's keys: the encryption keys backwards, the inner ones through
// InvMixColumns.
HH_AES void inverse(const Schedule k, Schedule d) {
  // For example, d[1] is k[13] transformed, while the first and last keys are only swapped. The
  // aesdec instruction expects this form.
  d[0] = k[kRounds];
  for (int r = 1; r < kRounds; ++r) d[r] = _mm_aesimc_si128(k[kRounds - r]);
  d[kRounds] = k[0];
}

HH_AES __m128i decryptBlock(__m128i x, const Schedule d) {
  x = _mm_xor_si128(x, d[0]);
  for (int r = 1; r < kRounds; ++r) x = _mm_aesdec_si128(x, d[r]);
  return _mm_aesdeclast_si128(x, d[kRounds]);
}

}  // namespace

bool available() {
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return has;
}

HH_AES std::vector<uint8_t> encrypt(std::span<const uint8_t> data, const uint8_t (&key)[32],
                                    const uint8_t (&iv)[16]) {
  Schedule k;
  expand(key, k);
  // PKCS#7: one to sixteen bytes, each the count of them.
  const size_t pad = kBlock - data.size() % kBlock;
  // 20 bytes get 12 of padding and 16 get a full extra 16; both give 32. Empty input gives one
  // block of padding.
  std::vector<uint8_t> out(data.size() + pad);
  uint8_t last[kBlock];
  const size_t whole = data.size() - data.size() % kBlock;
  if (data.size() > whole) std::memcpy(last, data.data() + whole, data.size() - whole);
  std::memset(last + (data.size() - whole), static_cast<int>(pad), pad);
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (size_t at = 0; at < out.size(); at += kBlock) {
    // The final block always comes from last, which holds the leftover bytes and the padding;
    // earlier ones are read straight from data.
    const uint8_t* in = at < whole ? data.data() + at : last;
    chain = encryptBlock(
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), chain), k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + at), chain);
  }
  return out;
}

HH_AES std::optional<std::vector<uint8_t>> decrypt(std::span<const uint8_t> data,
                                                   const uint8_t (&key)[32],
                                                   const uint8_t (&iv)[16]) {
  Schedule k, d;
  expand(key, k);
  inverse(k, d);
  std::vector<uint8_t> out(data.size());
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (size_t at = 0; at < data.size(); at += kBlock) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + at),
                     _mm_xor_si128(decryptBlock(c, d), chain));
    // CBC chains on the ciphertext, so the block as read is kept, not the decrypted one.
    chain = c;
  }
  // Needs at least one block, as back() on an empty vector is undefined.
  const uint8_t pad = out.back();
  // Checked before the loop: a count above 16 could make out.size() - pad wrap around.
  if (pad == 0 || pad > kBlock) return std::nullopt;
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (out[i] != pad) return std::nullopt;
  out.resize(out.size() - pad);
  return out;
}

}  // namespace handhold::aes_ni

#endif
