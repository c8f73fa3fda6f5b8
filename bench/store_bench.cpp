// Store costs. Targets: encode and decode of one integer under 2 us each, a cached GetData
// under 100 ns. SetData with apply is dominated by the two flushes to disk; it is reported,
// not held to a target.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "store/data_serializer.h"

using handhold::DataSerializer;
using handhold::Value;

namespace {

// A scratch files directory for the whole run.
struct Scratch {
  Scratch() {
    char tmpl[] = "/tmp/handhold-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    hh::files::setFilesDirectoryOverride(dir);
    hh::log::setEcho(false);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

void EncodeInt(benchmark::State& state) {
  const DataSerializer::DataSerializerConfig config;
  int32_t v = 0;
  for (auto _ : state) {
    uint8_t flag;
    auto bytes = DataSerializer::DataToBytes(Value(v++), config, flag);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(EncodeInt);

void DecodeInt(benchmark::State& state) {
  const DataSerializer::DataSerializerConfig config;
  uint8_t flag;
  auto file = DataSerializer::DataToBytes(Value(5), config, flag);
  file.insert(file.begin(), flag);
  for (auto _ : state) benchmark::DoNotOptimize(DataSerializer::BytesToData<int32_t>(file, config));
}
BENCHMARK(DecodeInt);

void CachedGetData(benchmark::State& state) {
  scratch();
  DataSerializer::SetData("PlayLevel", int32_t{3});
  for (auto _ : state) benchmark::DoNotOptimize(DataSerializer::GetData<int32_t>("PlayLevel", 1));
}
BENCHMARK(CachedGetData);

void SetDataWithApply(benchmark::State& state) {
  scratch();
  int32_t v = 0;
  for (auto _ : state) DataSerializer::SetData("PlayLevel", v++, true);
}
BENCHMARK(SetDataWithApply)->Unit(benchmark::kMicrosecond);

}  // namespace
