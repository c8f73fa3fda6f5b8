// Gzip of fixed codes: zlib reads what it writes, it reads back what it writes and zlib's
// stored blocks, and it leaves every other stream, damaged ones included, to zlib.
// In this file:
//   zlibGzip, zlibGunzip     zlib's own writer (a level, a file name) and reader
//   Samples                  values with repeats near, far, long and at the window's edge
//   *ZlibReads*, *Reads*     both readers agree on what it writes; stored blocks read
//   *LeavesToZlib*           other streams and damage give nothing; the size bound both sides
//   *SmallValues*            which writer the store picks on each side of its bound
#include "store/fixed_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "store/gzip_util.h"

namespace handhold::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes zlibGzip(const Bytes& data, int level, const char* name = nullptr) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header header{};
  if (name) {
    header.name = reinterpret_cast<Bytef*>(const_cast<char*>(name));
    EXPECT_EQ(deflateSetHeader(&zs, &header), Z_OK);
  }
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

Bytes zlibGunzip(const Bytes& stream, size_t size) {
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, 31), Z_OK);
  Bytes out(size + 1);
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(zs.avail_in, 0u);
  out.resize(out.size() - zs.avail_out);
  inflateEnd(&zs);
  return out;
}

Bytes words(size_t n) {
  static const char* const kWords[] = {"hold ", "grip ", "climb ", "reach ", "ledge ", "jug "};
  Bytes out;
  uint32_t x = 12345;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = kWords[(x >> 16) % 6];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(n);
  return out;
}

// A block of noise, then the same block again exactly `distance` bytes after its start.
Bytes repeatedAt(size_t distance) {
  Bytes out(distance + 64);
  uint32_t x = 99;
  for (uint8_t& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  std::memcpy(out.data() + distance, out.data(), 64);
  return out;
}

struct Sample {
  const char* name;
  Bytes data;
};
std::vector<Sample> samples() {
  Bytes everyByte;
  for (int r = 0; r < 3; ++r)
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<uint8_t>(b));
  return {{"empty", {}},
          {"one byte", {0x7f}},
          {"three alike", Bytes(3, 'a')},
          {"short text", Bytes{'h', 'e', 'l', 'l', 'o'}},
          {"run past the longest match", Bytes(600, 'x')},
          {"every byte value, three times", everyByte},
          {"words", words(4096)},
          {"a repeat at the window's edge", repeatedAt(32768)},
          {"a repeat past the window", repeatedAt(32769)}};
}

TEST(FixedDeflate, ZlibReadsWhatItWritesAndSoDoesItself) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    const Bytes stream = fixed_deflate::gzip(s.data);
    EXPECT_EQ(zlibGunzip(stream, s.data.size()), s.data);
    const auto back = fixed_deflate::gunzip(stream, s.data.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s.data);
  }
  // Repeats are written as repeats.
  EXPECT_LT(fixed_deflate::gzip(Bytes(600, 'x')).size(), 40u);
  EXPECT_LT(fixed_deflate::gzip(words(4096)).size(), 4096u / 2);
}

TEST(FixedDeflate, ReadsZlibsStoredBlocks) {
  // More than one stored block; and one empty block into an empty output.
  for (const Bytes& data : {words(70000), Bytes{}}) {
    const auto back = fixed_deflate::gunzip(zlibGzip(data, 0), data.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, data);
  }
}

TEST(FixedDeflate, LeavesEveryOtherStreamToZlib) {
  const Bytes data = words(3000);
  const Bytes ours = fixed_deflate::gzip(data);
  auto damaged = [&](size_t at, uint8_t bits) {
    Bytes d = ours;
    d[at] ^= bits;
    return d;
  };
  Bytes twoMembers = ours;
  twoMembers.insert(twoMembers.end(), ours.begin(), ours.end());
  Bytes junkAfter = ours;
  junkAfter.push_back(0);
  const struct {
    const char* name;
    Bytes stream;
  } cases[] = {
      {"codes of its own", zlibGzip(data, 9)},
      {"a file name in the header", zlibGzip(data, 0, "value.bin")},
      {"two members", twoMembers},
      {"junk after the member", junkAfter},
      {"a wrong check", damaged(ours.size() - 8, 1)},
      {"a wrong size", damaged(ours.size() - 4, 1)},
      {"a damaged code", damaged(ours.size() / 2, 0x10)},
      {"a reserved block type", damaged(10, 0x04)},
      {"not gzip", damaged(0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(fixed_deflate::gunzip(c.stream, 1 << 20).has_value());
  }
  for (size_t cut = 0; cut < ours.size(); ++cut) {
    const Bytes truncated(ours.begin(), ours.begin() + static_cast<long>(cut));
    EXPECT_FALSE(fixed_deflate::gunzip(truncated, 1 << 20).has_value()) << "cut at " << cut;
  }
  // 3000 bytes read within a bound of 3000, not of 2999.
  EXPECT_TRUE(fixed_deflate::gunzip(ours, 3000).has_value());
  EXPECT_FALSE(fixed_deflate::gunzip(ours, 2999).has_value());
  // The store reads what this reader leaves: zlib's own codes, and two members.
  EXPECT_EQ(GZipUtilPlugin::Uncompress(zlibGzip(data, 9)), data);
  EXPECT_EQ(GZipUtilPlugin::Uncompress(twoMembers).size(), 6000u);
}

// The block type of a stream whose member has no header fields: bits 1 and 2 of byte 10.
int blockType(const Bytes& stream) {
  return (stream.at(10) >> 1) & 3;
}

TEST(FixedDeflate, TheStoreWritesSmallValuesWithFixedCodes) {
  EXPECT_EQ(GZipUtilPlugin::kFixedCodesUpTo, 4096u);
  const Bytes at = words(4096), past = words(4097);
  EXPECT_EQ(blockType(GZipUtilPlugin::Compress(at)), 1);    // fixed
  EXPECT_EQ(blockType(GZipUtilPlugin::Compress(past)), 2);  // zlib's own codes
  EXPECT_EQ(GZipUtilPlugin::Uncompress(GZipUtilPlugin::Compress(past)), past);
}

}  // namespace
}  // namespace handhold::testing
