// The stored-value codec on each of its paths (plain, gzip, AES, gzip then AES) and each kind
// of value, encode and decode: the values bench/mono/CodecBench.cs times with Mono's
// BinaryFormatter, GZipStream and AES, which bench/codec-vs-mono.sh sets side by side.
// Target: every path at least 20x Mono, encode and decode.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "store/data_serializer.h"

namespace {

using handhold::DataSerializer;
using handhold::Value;

struct Path {
  const char* name;
  bool gzip, aes;
};
constexpr Path kPaths[] = {
    {"plain", false, false}, {"gzip", true, false}, {"aes", false, true}, {"gzip_aes", true, true}};

struct Case {
  const char* name;
  Value value;
};
std::vector<Case> cases() {
  return {{"int32", Value(int32_t{5})},
          {"int64", Value(int64_t{1234567890123456789})},
          {"float", Value(3.14159274f)},
          {"double", Value(2.718281828459045)},
          {"bool", Value(true)},
          {"string5", Value("hello")},
          {"string200", Value(std::string(200, 'x'))}};
}

DataSerializer::DataSerializerConfig configOf(const Path& p) {
  DataSerializer::DataSerializerConfig c;
  c.EnableCompression = p.gzip;
  if (p.aes) {
    c.CryptKey = "k";
    c.CryptIv = "0123456789abcdefXYZ";
  }
  return c;
}

void encode(benchmark::State& state, Path path, Value value) {
  const auto config = configOf(path);
  for (auto _ : state) {
    uint8_t flag;
    auto bytes = DataSerializer::DataToBytes(value, config, flag);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void decode(benchmark::State& state, Path path, Value value) {
  const auto config = configOf(path);
  uint8_t flag;
  std::vector<uint8_t> file = DataSerializer::DataToBytes(value, config, flag);
  file.insert(file.begin(), flag);
  if (!(DataSerializer::bytesToValue(file, config) == value)) state.SkipWithError("round trip");
  for (auto _ : state) benchmark::DoNotOptimize(DataSerializer::bytesToValue(file, config));
}

const bool kRegistered = [] {
  for (const Path& p : kPaths)
    for (const Case& c : cases()) {
      const std::string name = std::string("Codec/") + p.name + "/" + c.name;
      benchmark::RegisterBenchmark((name + "/encode").c_str(), encode, p, c.value);
      benchmark::RegisterBenchmark((name + "/decode").c_str(), decode, p, c.value);
    }
  return true;
}();

}  // namespace
