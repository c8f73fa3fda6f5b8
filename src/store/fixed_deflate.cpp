// Gzip members of deflate's fixed codes (RFC 1951 3.2.6, RFC 1952). In this file:
//   tables        the fixed codes, the length and distance bases, their reading tables
//   crcOf         gzip's check, sixteen bytes a step
//   BitWriter     bits into bytes, least significant first
//   gzip          a greedy pass for repeats, then one final fixed-code block
//   BitReader     bytes into bits, refusing to read past the data
//   gunzip        stored and fixed-code blocks of one plain member, checked whole
#include "store/fixed_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace handhold::fixed_deflate {

namespace {

// ID1, ID2, deflate, no flags, no time, no extra flags, an unknown system.
constexpr uint8_t kHeader[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff};
constexpr size_t kTrailer = 8;  // the check of the data, then its size
constexpr size_t kMinMatch = 3, kMaxMatch = 258, kWindow = 32768;
constexpr int kEndOfBlock = 256;
// Positions a long repeat passes over are not looked up later: a run of one byte would cost
// a lookup a byte for nothing.
constexpr size_t kMaxInsertedMatch = 32;

constexpr std::array<uint16_t, 29> kLengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint32_t reversed(uint32_t code, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i) r |= ((code >> i) & 1u) << (bits - 1 - i);
  return r;
}

// A literal/length symbol's fixed code, its bits in the order the stream takes them.
struct Code {
  uint16_t bits;
  uint8_t length;
};
constexpr Code fixedCode(int symbol) {
  if (symbol < 144) return {static_cast<uint16_t>(reversed(0x30 + symbol, 8)), 8};
  if (symbol < 256) return {static_cast<uint16_t>(reversed(0x190 + symbol - 144, 9)), 9};
  if (symbol < 280) return {static_cast<uint16_t>(reversed(symbol - 256, 7)), 7};
  return {static_cast<uint16_t>(reversed(0xc0 + symbol - 280, 8)), 8};
}
constexpr int kSymbols = 288;
constexpr auto kCodes = [] {
  std::array<Code, kSymbols> t{};
  for (int s = 0; s < kSymbols; ++s) t[s] = fixedCode(s);
  return t;
}();

// The length symbol's index (into kLengthBase) of each match length.
constexpr auto kLengthIndex = [] {
  std::array<uint8_t, kMaxMatch + 1> t{};
  for (size_t i = 0; i < kLengthBase.size(); ++i)
    for (size_t len = kLengthBase[i]; len <= kMaxMatch; ++len)
      if (i + 1 == kLengthBase.size() || len < kLengthBase[i + 1]) t[len] = static_cast<uint8_t>(i);
  return t;
}();

// The distance symbol of distance d, looked up by d - 1 below 256 and by (d - 1) / 128 above:
// past 256 every symbol's range starts on a multiple of 128, plus one.
constexpr auto kDistIndex = [] {
  std::array<uint8_t, 512> t{};
  for (int i = 0; i < 512; ++i) {
    const int d = i < 256 ? i + 1 : ((i - 256) << 7) + 1;
    int s = static_cast<int>(kDistBase.size()) - 1;
    while (kDistBase[s] > d) --s;
    t[i] = static_cast<uint8_t>(s);
  }
  return t;
}();
// A distance symbol's fixed code: five bits, in the order the stream takes them.
constexpr auto kDistCodes = [] {
  std::array<uint8_t, 30> t{};
  for (uint32_t d = 0; d < t.size(); ++d) t[d] = static_cast<uint8_t>(reversed(d, 5));
  return t;
}();
int distIndex(size_t d) {
  const size_t x = d - 1;
  return kDistIndex[x < 256 ? x : 256 + (x >> 7)];
}

// Reading: the next 9 bits name a literal/length symbol and how many of them its code takes.
constexpr int kPeekBits = 9;
struct Entry {
  uint16_t symbol;
  uint8_t length;
};
constexpr auto kReadTable = [] {
  std::array<Entry, 1 << kPeekBits> t{};
  for (int s = 0; s < kSymbols; ++s) {
    const Code c = fixedCode(s);
    for (uint32_t j = c.bits; j < t.size(); j += 1u << c.length)
      t[j] = {static_cast<uint16_t>(s), c.length};
  }
  return t;
}();
constexpr auto kDistRead = [] {
  std::array<uint8_t, 32> t{};
  for (uint32_t j = 0; j < t.size(); ++j) t[j] = static_cast<uint8_t>(reversed(j, 5));
  return t;
}();

// Little-endian words, read whole where the machine is little-endian itself.
template <class Word>
Word little(const uint8_t* p) {
  Word v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof v; ++i) v |= Word{p[i]} << (8 * i);
  }
  return v;
}
uint32_t le32(const uint8_t* p) {
  return little<uint32_t>(p);
}
uint8_t* putLe32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
    return p + 4;
  }
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  return p;
}
uint64_t le64(const uint8_t* p) {
  return little<uint64_t>(p);
}

// Gzip's check (CRC-32, reflected polynomial 0xedb88320) sixteen bytes a step: table k holds
// the check's step over a byte followed by k zero bytes.
constexpr auto kCrcTables = [] {
  std::array<std::array<uint32_t, 256>, 16> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xff];
  return t;
}();
uint32_t crcOf(const uint8_t* p, size_t n) {
  const auto& t = kCrcTables;
  uint32_t c = 0xffffffffu;
  for (; n >= 16; n -= 16, p += 16) {
    // A byte's table: how many bytes follow it among the sixteen.
    const uint32_t a = c ^ le32(p), b = le32(p + 4), d = le32(p + 8), e = le32(p + 12);
    c = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^
        t[11][b & 0xff] ^ t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^
        t[7][d & 0xff] ^ t[6][(d >> 8) & 0xff] ^ t[5][(d >> 16) & 0xff] ^ t[4][d >> 24] ^
        t[3][e & 0xff] ^ t[2][(e >> 8) & 0xff] ^ t[1][(e >> 16) & 0xff] ^ t[0][e >> 24];
  }
  for (; n > 0; --n) c = t[0][(c ^ *p++) & 0xff] ^ (c >> 8);
  return ~c;
}

class BitWriter {
 public:
  explicit BitWriter(uint8_t* out) : out_(out) {}
  // At most 16 bits at a time.
  void put(uint32_t bits, int count) {
    acc_ |= uint64_t{bits} << count_;
    count_ += count;
    if (count_ >= 32) {
      out_ = putLe32(out_, static_cast<uint32_t>(acc_));
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  void symbol(int s) { put(kCodes[s].bits, kCodes[s].length); }
  void match(size_t length, size_t distance) {
    const int li = kLengthIndex[length];
    symbol(257 + li);
    put(static_cast<uint32_t>(length - kLengthBase[li]), kLengthExtra[li]);
    const int di = distIndex(distance);
    put(kDistCodes[di], 5);
    put(static_cast<uint32_t>(distance - kDistBase[di]), kDistExtra[di]);
  }
  uint8_t* finish() {
    for (; count_ > 0; count_ -= 8, acc_ >>= 8) *out_++ = static_cast<uint8_t>(acc_);
    return out_;
  }

 private:
  uint8_t* out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

constexpr int kMaxHashBits = 12;
thread_local std::array<int32_t, size_t{1} << kMaxHashBits> recentTable;

// The last position seen of each hash of three bytes; cleared per value, only as much of it as
// the value can fill.
class RecentPositions {
 public:
  explicit RecentPositions(size_t n) {
    bits_ = 6;
    while (bits_ < kMaxHashBits && (size_t{1} << bits_) < n) ++bits_;
    std::fill_n(recentTable.begin(), size_t{1} << bits_, -1);
  }
  // The last position of p's three bytes (-1 for none), p's own position taking its place.
  int32_t swap(const uint8_t* p, int32_t position) {
    const uint32_t key = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    int32_t& slot = recentTable[(key * 2654435761u) >> (32 - bits_)];
    const int32_t last = slot;
    slot = position;
    return last;
  }

 private:
  int bits_;
};

class BitReader {
 public:
  BitReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
  // Whether n bits (at most 56) are there to read.
  bool need(int n) {
    if (count_ >= n) return true;
    if (end_ - p_ >= 8) {
      // As many whole bytes as fit; the bits of a byte that only part fits are that byte's
      // own, and taking it later sets them again.
      buf_ |= le64(p_) << count_;
      p_ += (63 - count_) >> 3;
      count_ |= 56;
      return true;
    }
    while (count_ < n) {
      if (p_ == end_) return false;
      buf_ |= uint64_t{*p_++} << count_;
      count_ += 8;
    }
    return true;
  }
  uint32_t peek(int n) const { return static_cast<uint32_t>(buf_ & ((uint64_t{1} << n) - 1)); }
  void drop(int n) {
    buf_ >>= n;
    count_ -= n;
  }
  bool take(int n, uint32_t& value) {
    if (!need(n)) return false;
    value = peek(n);
    drop(n);
    return true;
  }
  // Past the rest of the byte being read: where the next whole byte starts.
  const uint8_t* alignToByte() {
    drop(count_ % 8);
    return p_ - count_ / 8;
  }
  // n whole bytes, after alignToByte.
  bool takeBytes(uint8_t* out, size_t n) {
    for (; n > 0 && count_ >= 8; --n) {
      *out++ = static_cast<uint8_t>(buf_);
      drop(8);
    }
    if (n == 0) return true;  // out may be null then
    if (static_cast<size_t>(end_ - p_) < n) return false;
    std::memcpy(out, p_, n);
    p_ += n;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buf_ = 0;
  int count_ = 0;
};

// Output of a claimed size: anything more than the claim is a damaged stream.
struct Output {
  std::vector<uint8_t> bytes;
  size_t produced = 0;
  size_t room() const { return bytes.size() - produced; }
};

bool storedBlock(BitReader& in, Output& out) {
  in.alignToByte();
  uint32_t length = 0, inverse = 0;
  if (!in.take(16, length) || !in.take(16, inverse) || (length ^ 0xffffu) != inverse) return false;
  if (length > out.room() || !in.takeBytes(out.bytes.data() + out.produced, length)) return false;
  out.produced += length;
  return true;
}

bool fixedBlock(BitReader& in, Output& out) {
  // The reader and the output's ends as locals: a byte written through a pointer could be any
  // of them to the compiler, which would then read each again after every byte.
  BitReader bits = in;
  uint8_t* const begin = out.bytes.data();
  uint8_t* const end = begin + out.bytes.size();
  uint8_t* to = begin + out.produced;
  const bool ended = [&] {
    for (;;) {
      // A whole stream ends with its trailer, so nine bits are always there to look at.
      if (!bits.need(kPeekBits)) return false;
      const Entry e = kReadTable[bits.peek(kPeekBits)];
      bits.drop(e.length);
      if (e.symbol < 256) {
        if (to == end) return false;
        *to++ = static_cast<uint8_t>(e.symbol);
        continue;
      }
      if (e.symbol == kEndOfBlock) return true;
      const size_t li = e.symbol - 257u;
      uint32_t extra = 0, distSymbol = 0;
      if (li >= kLengthBase.size() || !bits.take(kLengthExtra[li], extra)) return false;
      const size_t length = kLengthBase[li] + extra;
      if (!bits.take(5, distSymbol)) return false;
      distSymbol = kDistRead[distSymbol];
      if (distSymbol >= kDistBase.size() || !bits.take(kDistExtra[distSymbol], extra)) return false;
      const size_t distance = kDistBase[distSymbol] + extra;
      if (distance > static_cast<size_t>(to - begin) || length > static_cast<size_t>(end - to))
        return false;
      const uint8_t* from = to - distance;
      if (distance >= length)
        std::memcpy(to, from, length);
      else if (distance == 1)
        std::memset(to, *from, length);
      else
        for (size_t k = 0; k < length; ++k) to[k] = from[k];
      to += length;
    }
  }();
  in = bits;
  out.produced = static_cast<size_t>(to - begin);
  return ended;
}

}  // namespace

std::vector<uint8_t> gzip(std::span<const uint8_t> data) {
  const size_t n = data.size();
  const uint8_t* p = data.data();
  // At most nine bits a byte (a literal's longest code; no match costs more), the block's
  // own ten bits, the header and the trailer.
  std::vector<uint8_t> out(sizeof kHeader + n + n / 8 + 3 + kTrailer);
  std::memcpy(out.data(), kHeader, sizeof kHeader);
  BitWriter bits(out.data() + sizeof kHeader);
  bits.put(1, 1);  // the final block
  bits.put(1, 2);  // of fixed codes
  RecentPositions recent(n);
  size_t i = 0;
  while (i < n) {
    size_t length = 0, distance = 0;
    if (n - i >= kMinMatch) {
      const int32_t last = recent.swap(p + i, static_cast<int32_t>(i));
      if (last >= 0 && i - static_cast<size_t>(last) <= kWindow) {
        const size_t limit = std::min(n - i, kMaxMatch);
        const uint8_t* a = p + last;
        const uint8_t* b = p + i;
        while (length + 8 <= limit && le64(a + length) == le64(b + length)) length += 8;
        while (length < limit && a[length] == b[length]) ++length;
        distance = i - static_cast<size_t>(last);
      }
    }
    if (length < kMinMatch) {
      bits.symbol(p[i++]);
      continue;
    }
    bits.match(length, distance);
    if (length <= kMaxInsertedMatch)
      for (size_t k = i + 1; k < i + length && n - k >= kMinMatch; ++k)
        recent.swap(p + k, static_cast<int32_t>(k));
    i += length;
  }
  bits.symbol(kEndOfBlock);
  uint8_t* end = bits.finish();
  end = putLe32(end, crcOf(p, n));
  end = putLe32(end, static_cast<uint32_t>(n));
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

std::optional<std::vector<uint8_t>> gunzip(std::span<const uint8_t> data, size_t maxBytes) {
  if (data.size() < sizeof kHeader + kTrailer) return std::nullopt;
  const uint8_t* begin = data.data();
  // The first four header bytes as this writer writes them: no name, comment or extra field.
  if (std::memcmp(begin, kHeader, 4) != 0) return std::nullopt;
  const uint8_t* trailer = begin + data.size() - kTrailer;
  const uint32_t claimed = le32(trailer + 4);
  if (claimed > maxBytes) return std::nullopt;
  Output out{std::vector<uint8_t>(claimed)};
  BitReader in(begin + sizeof kHeader, begin + data.size());
  for (bool last = false; !last;) {
    uint32_t header = 0;
    if (!in.take(3, header)) return std::nullopt;
    last = (header & 1) != 0;
    const uint32_t type = header >> 1;
    if (type == 0) {
      if (!storedBlock(in, out)) return std::nullopt;
    } else if (type == 1) {
      if (!fixedBlock(in, out)) return std::nullopt;
    } else {
      return std::nullopt;  // codes of the stream's own, or no type at all
    }
  }
  // One member, all of the data, every byte it claims, and its check.
  if (in.alignToByte() != trailer || out.produced != claimed) return std::nullopt;
  if (crcOf(out.bytes.data(), out.produced) != le32(trailer)) return std::nullopt;
  return std::move(out.bytes);
}

}  // namespace handhold::fixed_deflate
