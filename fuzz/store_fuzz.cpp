// Feeds arbitrary key-file images to the decoder. The first byte picks a configuration, so
// the cipher and gzip layers are reached too; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "store/data_serializer.h"
#include "store/nrbf.h"

using handhold::DataSerializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DataSerializer::DataSerializerConfig config;
  if (data[0] & 1) config.CryptKey = "fuzz key";
  if (data[0] & 2) config.CryptIv = "fuzz iv";
  std::span<const uint8_t> file(data + 1, size - 1);
  try {
    handhold::Value v = DataSerializer::BytesToData<handhold::Value>(file, config);
    // Whatever decodes must encode again and decode to the same value.
    uint8_t flag = 0;
    std::vector<uint8_t> again =
        DataSerializer::DataToBytes(v, DataSerializer::DataSerializerConfig{}, flag);
    again.insert(again.begin(), flag);
    if (!(DataSerializer::BytesToData<handhold::Value>(again, {}) == v) && v == v) __builtin_trap();
  } catch (const handhold::StoreError&) {
  }
  return 0;
}
