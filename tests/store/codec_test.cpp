// The stored-value codec: file layout, layers, cipher set-up, and what .NET itself writes.
// In this file:
//   le32, cat, text, config, image          bytes, a configuration, a file's whole image
//   StoredInteger*, ReferenceFiles*         the record layout; .NET's reference files both ways
//   FlagByte*, OnlyTheFlagBits*             the flag byte names the layers and decides the read
//   WrongType* .. DamagedFiles*             wrong types, round trips, no value, damaged files
//   Crypto                                  key and IV fitted to size, non-ASCII refused, hashes
//   GZip                                    any gzip stream, the rest refused, the size limit
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "store/crypto_util.h"
#include "store/data_serializer.h"
#include "store/gzip_util.h"
#include "store/nrbf.h"
#include "store_fixture.h"

namespace handhold::testing {
namespace {

using Config = DataSerializer::DataSerializerConfig;
using Bytes = std::vector<uint8_t>;

Bytes le32(int32_t v) {
  Bytes b(4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

Config config(std::optional<std::string> key = std::nullopt,
              std::optional<std::string> iv = std::nullopt, bool compress = false) {
  Config c;
  c.CryptKey = std::move(key);
  c.CryptIv = std::move(iv);
  c.EnableCompression = compress;
  return c;
}

Bytes image(const Value& v, const Config& c) {
  uint8_t flag = 0xEE;
  Bytes payload = DataSerializer::DataToBytes(v, c, flag);
  payload.insert(payload.begin(), flag);
  return payload;
}

// The record layout of a boxed int32, written out from the format's record definitions.
TEST(Codec, StoredIntegerHasTheDocumentedBytes) {
  const Bytes expected = cat({
      {0x00},
      le32(1),
      le32(-1),
      le32(1),
      le32(0),  // header: root id 1, header id -1, version 1.0
      {0x04},
      le32(1),  // system class with members and types, id 1
      {12},
      text("System.Int32"),
      le32(1),  // class name, one member
      {7},
      text("m_value"),  // member name
      {0x00, 0x08},     // primitive, Int32
      le32(5),          // the value
      {0x0B},           // message end
  });
  uint8_t flag = 0xEE;
  EXPECT_EQ(DataSerializer::DataToBytes(Value(5), Config{}, flag), expected);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DataSerializer::DataToBytes(Value(5), Config{}), expected);  // no flag byte in front

  Bytes file = image(Value(5), Config{});
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file[0], 0);
  EXPECT_EQ(file[1], 0);
  EXPECT_EQ(file.back(), 11);
  EXPECT_EQ(DataSerializer::BytesToData<int32_t>(file, Config{}), 5);
}

struct RefCase {
  const char* file;
  Value value;
  std::optional<std::string> key;
  std::optional<std::string> iv;
  bool compressed;  // gzip output differs between implementations: compare decoded only
};

const RefCase kRefCases[] = {
    {"int32_5.bin", Value(5), {}, {}, false},
    {"int32_min.bin", Value(INT32_MIN), {}, {}, false},
    {"int32_neg1.bin", Value(-1), {}, {}, false},
    {"int64_big.bin", Value(int64_t{1234567890123456789}), {}, {}, false},
    {"int64_min.bin", Value(INT64_MIN), {}, {}, false},
    {"bool_true.bin", Value(true), {}, {}, false},
    {"bool_false.bin", Value(false), {}, {}, false},
    {"float_pi.bin", Value(3.14159274f), {}, {}, false},
    {"float_negzero.bin", Value(-0.0f), {}, {}, false},
    {"double_e.bin", Value(2.718281828459045), {}, {}, false},
    {"double_tiny.bin", Value(5e-324), {}, {}, false},
    {"string_empty.bin", Value(""), {}, {}, false},
    {"string_hello.bin", Value("hello"), {}, {}, false},
    {"string_utf8.bin", Value("gr\u00fc\u00dfe \u65e5\u672c \U0001F9D7"), {}, {}, false},
    {"string_200.bin", Value(std::string(200, 'x')), {}, {}, false},
    {"string_20000.bin", Value(std::string(20000, 'y')), {}, {}, false},
    {"int32_7_gzip.bin", Value(7), {}, {}, true},
    {"string_gzip.bin", Value("compressed climbing"), {}, {}, true},
    {"int32_9_aes_keyonly.bin", Value(9), "short key", {}, false},
    {"int32_9_aes_keyiv.bin", Value(9), "a key longer than thirty-two characters", "iv text",
     false},
    {"int32_9_aes_emptykey.bin", Value(9), "", {}, false},
    {"int64_gzip_aes.bin", Value(int64_t{42}), "k", "0123456789abcdefXYZ", true},
};

// Files written by the .NET runtime's own serializer, gzip and AES (scripts/make-store-refs).
TEST(Codec, ReferenceFilesDecodeAndOurEncodingMatchesThem) {
  for (const RefCase& c : kRefCases) {
    SCOPED_TRACE(c.file);
    const Bytes file = refFile(c.file);
    const Config cfg = config(c.key, c.iv, c.compressed);
    Value got = DataSerializer::BytesToData<Value>(file, cfg);
    EXPECT_EQ(got.type(), c.value.type());
    EXPECT_EQ(got, c.value);
    if (c.value.is<float>()) {
      EXPECT_EQ(std::signbit(got.as<float>()), std::signbit(c.value.as<float>()));
    }
    if (c.compressed) {
      EXPECT_EQ(DataSerializer::BytesToData<Value>(image(c.value, cfg), cfg), c.value);
    } else {
      EXPECT_EQ(image(c.value, cfg), file);
    }
  }
}

TEST(Codec, FlagByteNamesTheLayers) {
  struct Case {
    bool compress;
    std::optional<std::string> key;
    uint8_t flag;
  };
  const Case cases[] = {{false, {}, 0}, {true, {}, 2}, {false, "secret", 1}, {true, "secret", 3}};
  const Value v(std::string(300, 'z'));  // compressible, longer than one cipher block
  const Bytes plain = DataSerializer::DataToBytes(v, Config{});
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flag));
    const Config cfg = config(c.key, std::nullopt, c.compress);
    uint8_t flag = 0xEE;
    Bytes payload = DataSerializer::DataToBytes(v, cfg, flag);
    EXPECT_EQ(flag, c.flag);
    if (c.key) {
      EXPECT_EQ(payload.size() % 16, 0u);
    }
    if (c.compress) {
      EXPECT_LT(payload.size(), plain.size());
    }
    if (!c.key && c.compress) {
      EXPECT_EQ(GZipUtilPlugin::Uncompress(payload), plain);
    }
    if (c.key && !c.compress) {
      EXPECT_EQ(CryptoUtil::Decrypt(payload, *c.key), plain);
    }
    EXPECT_EQ(DataSerializer::BytesToData<std::string>(image(v, cfg), cfg), v.as<std::string>());
  }
}

TEST(Codec, OnlyTheFlagBitsDecideHowToRead) {
  const Bytes gz = image(Value(12), config(std::nullopt, std::nullopt, true));
  // Compression is off in the reader's configuration; the flag alone decides.
  EXPECT_EQ(DataSerializer::BytesToData<int32_t>(gz, Config{}), 12);

  Bytes odd = image(Value(13), Config{});
  odd[0] = 128;  // an unknown bit is ignored
  EXPECT_EQ(DataSerializer::BytesToData<int32_t>(odd, Config{}), 13);
  Bytes oddGz = gz;
  oddGz[0] |= 0xF0;
  EXPECT_EQ(DataSerializer::BytesToData<int32_t>(oddGz, Config{}), 12);

  // A plain file reads while a key is configured.
  EXPECT_EQ(DataSerializer::BytesToData<int32_t>(image(Value(14), Config{}), config("key")), 14);

  const Bytes enc = image(Value(15), config("key"));
  EXPECT_EQ(DataSerializer::BytesToData<int32_t>(enc, config("key")), 15);
  EXPECT_THROW(DataSerializer::BytesToData<int32_t>(enc, Config{}), CryptoError);  // no key
  EXPECT_THROW(DataSerializer::BytesToData<int32_t>(enc, config("other key")), StoreError);
  EXPECT_THROW(DataSerializer::BytesToData<int32_t>(enc, config("key", "another iv")), StoreError);
}

TEST(Codec, WrongTypeIsAnInvalidCast) {
  const Bytes file = image(Value(5), Config{});
  EXPECT_THROW(DataSerializer::BytesToData<std::string>(file, Config{}), InvalidCastError);
  EXPECT_THROW(DataSerializer::BytesToData<int64_t>(file, Config{}), InvalidCastError);
  EXPECT_THROW(DataSerializer::BytesToData<bool>(image(Value(1.5f), Config{}), Config{}),
               InvalidCastError);
}

TEST(Codec, ValuesRoundTripWithTheirType) {
  const Value values[] = {
      Value(0),      Value(INT32_MAX), Value(int64_t{-7}), Value(true),
      Value(-1.25f), Value(1e300),     Value("a\0b"),      Value(std::string(128, 'q'))};
  for (const Config& cfg : {Config{}, config("k", std::nullopt, true)}) {
    for (const Value& v : values) {
      SCOPED_TRACE(v.typeName() + " " + v.toString());
      Value back = DataSerializer::BytesToData<Value>(image(v, cfg), cfg);
      EXPECT_EQ(back.type(), v.type());
      EXPECT_EQ(back, v);
    }
  }
}

TEST(Codec, NothingToWriteIsRefused) {
  EXPECT_THROW(DataSerializer::DataToBytes(Value(), Config{}), StoreError);
  EXPECT_THROW(DataSerializer::DataToBytes(Value("\xff\xfe"), Config{}), StoreError);  // not UTF-8
}

// A key file is outside input: everything that is not exactly one supported value is a
// clear error.
TEST(Codec, DamagedFilesAreErrorsNotCrashes) {
  const Bytes good = image(Value(5), Config{});
  const Bytes goodStr = image(Value("hello"), Config{});
  auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    size_t i = at;
    for (uint8_t x : bytes) b[i++] = x;
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"empty file", {}},
      {"flag byte only", {0x00}},
      {"bytes after the message end", cat({good, {0x0B}})},
      {"not a header first", with(good, 1, {0x04})},
      {"version 2.0", with(good, 14, {2})},
      {"root id 0", with(good, 2, {0})},
      {"object id not the root", with(good, 19, {2})},
      {"class record without types", with(good, 18, {0x02})},
      {"library class record", with(good, 18, {0x05})},
      {"array record", with(good, 18, {0x10})},
      {"unsupported system class", with(good, 24, {'X'})},
      {"two members", with(good, 36, {2})},
      {"other member name", with(good, 41, {'x'})},
      {"member not primitive", with(good, 48, {0x01})},
      {"member type not the class's", with(good, 49, {0x09})},
      {"no message end", with(good, good.size() - 1, {0x0C})},
      {"boolean byte 2", with(image(Value(true), Config{}), 52, {2})},
      {"string not UTF-8", with(goodStr, 24, {0xC3, 0x28})},
      {"string longer than the file", with(goodStr, 23, {0xFF, 0xFF, 0xFF, 0xFF, 0x07})},
      {"string length of six groups", with(goodStr, 23, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"class name longer than the file", with(good, 23, {0xFE, 0xFF, 0xFF, 0x7F})},
      {"gzip flag on plain data", with(good, 0, {0x02})},
      {"gzip stream truncated",
       [] {
         Bytes b = image(Value(std::string(100, 'a')), config(std::nullopt, std::nullopt, true));
         b.erase(b.end() - 5, b.end());
         return b;
       }()},
      {"encrypted data not whole blocks",
       [] {
         Bytes b = image(Value(1), config("k"));
         b.pop_back();
         return b;
       }()},
      {"header of a method call", cat({{0x00}, {0x15}, le32(0)})},
  };
  // Every cut of a valid file is an error too.
  for (const Bytes& whole : {good, goodStr})
    for (size_t n = 0; n < whole.size(); ++n)
      cases.push_back({"cut", Bytes(whole.begin(), whole.begin() + n)});

  const Config key = config("k");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.bytes.size()) + " bytes)");
    EXPECT_THROW(DataSerializer::BytesToData<Value>(c.bytes, key), StoreError);
  }
}

TEST(Crypto, KeyAndIvAreFittedToTheirSizes) {
  const std::string key16 = "0123456789abcdef";
  const std::string key40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  struct Case {
    std::string key;
    std::optional<std::string> iv;
    std::string sameKey;  // exactly 32 characters
    std::string sameIv;   // exactly 16 characters
  };
  const Case cases[] = {
      {"short", {}, "short" + std::string(27, ' '), "short" + std::string(11, ' ')},
      {"", {}, std::string(32, ' '), std::string(16, ' ')},
      {key16, {}, key16 + std::string(16, ' '), key16},
      {key40, {}, key40.substr(0, 32), key40.substr(0, 16)},
      {"k", "iv", "k" + std::string(31, ' '), "iv" + std::string(14, ' ')},
      {"k", key40, "k" + std::string(31, ' '), key40.substr(0, 16)},
      {key40 + "\u00e9", {}, key40.substr(0, 32), key40.substr(0, 16)},  // non-ASCII cut off
  };
  const Bytes data = text("a climbing value, longer than one block");
  for (const Case& c : cases) {
    SCOPED_TRACE("key \"" + c.key + "\"");
    ASSERT_EQ(c.sameKey.size(), 32u);
    ASSERT_EQ(c.sameIv.size(), 16u);
    Bytes enc = CryptoUtil::Encrypt(data, c.key, c.iv);
    EXPECT_EQ(enc, CryptoUtil::Encrypt(data, c.sameKey, c.sameIv));
    EXPECT_EQ(CryptoUtil::Decrypt(enc, c.sameKey, c.sameIv), data);
  }
  // A different IV really changes the output (the IV is not ignored).
  EXPECT_NE(CryptoUtil::Encrypt(data, "k", "a"), CryptoUtil::Encrypt(data, "k", "b"));
  // An empty input still gets one block of padding.
  EXPECT_EQ(CryptoUtil::Encrypt({}, "k").size(), 16u);
}

TEST(Crypto, NonAsciiKeptCharactersAreRefused) {
  const Bytes data = text("x");
  EXPECT_THROW(CryptoUtil::Encrypt(data, "schl\u00fcssel"), CryptoError);
  EXPECT_THROW(CryptoUtil::Decrypt(Bytes(16), "schl\u00fcssel"), CryptoError);
  EXPECT_THROW(CryptoUtil::Encrypt(data, "k", "\u00e9"), CryptoError);
  // With no IV the key's first 16 characters are the IV; a non-ASCII one past them still
  // breaks the key.
  EXPECT_THROW(CryptoUtil::Encrypt(data, std::string(20, 'a') + "\u00e9"), CryptoError);
  EXPECT_THROW(CryptoUtil::Decrypt(Bytes(32, 0x41), "k"), CryptoError);  // bad padding
}

TEST(Crypto, HashGivesLowerCaseHex) {
  struct Case {
    CryptoUtil::HashAlgorithm algorithm;
    const char* digest;
  };
  // The published test vectors for "abc".
  const Case cases[] = {
      {CryptoUtil::HashAlgorithm::MD5, "900150983cd24fb0d6963f7d28e17f72"},
      {CryptoUtil::HashAlgorithm::SHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {CryptoUtil::HashAlgorithm::SHA256,
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) EXPECT_EQ(CryptoUtil::Hash("abc", c.algorithm), c.digest);
  // UTF-8 bytes C3 BC, digested by md5sum.
  EXPECT_EQ(CryptoUtil::Hash("\u00fc", CryptoUtil::HashAlgorithm::MD5),
            "c03410a5204b21cd8229ff754688d743");
  EXPECT_THROW(CryptoUtil::Hash("abc", static_cast<CryptoUtil::HashAlgorithm>(3)), StoreError);
}

TEST(GZip, AcceptsAnyGzipStreamAndRefusesTheRest) {
  const Bytes a = text("first member "), b = text("second member");
  Bytes two = GZipUtilPlugin::Compress(a);
  Bytes second = GZipUtilPlugin::Compress(b);
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(GZipUtilPlugin::Uncompress(two), cat({a, b}));
  EXPECT_EQ(GZipUtil::Uncompress(GZipUtil::Compress({})), Bytes{});

  Bytes junkAfter = GZipUtilPlugin::Compress(a);
  junkAfter.push_back(0);
  EXPECT_THROW(GZipUtilPlugin::Uncompress(junkAfter), CompressionError);
  EXPECT_THROW(GZipUtilPlugin::Uncompress({}), CompressionError);
  EXPECT_THROW(GZipUtilPlugin::Uncompress(a), CompressionError);
  Bytes badCrc = GZipUtilPlugin::Compress(a);
  badCrc[badCrc.size() - 6] ^= 1;
  EXPECT_THROW(GZipUtilPlugin::Uncompress(badCrc), CompressionError);
}

TEST(GZip, RefusesToExpandPastTheLimit) {
  const Bytes zeros(GZipUtilPlugin::kMaxUncompressed + 1);
  const Bytes bomb = GZipUtilPlugin::Compress(zeros);
  EXPECT_LT(bomb.size(), 200u * 1024);
  EXPECT_THROW(GZipUtilPlugin::Uncompress(bomb), CompressionError);
}

}  // namespace
}  // namespace handhold::testing
