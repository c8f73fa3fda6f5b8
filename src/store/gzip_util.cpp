#include "store/gzip_util.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "store/fixed_deflate.h"
#include "store/value.h"

namespace handhold {

namespace {

// One compressor and one decompressor per thread, made at their first use and reset for each
// value: making a compressor asks for and clears a quarter of a megabyte, far more than a key
// file's value costs to compress. A small hash table (memory level 1) keeps each reset to a
// few hundred bytes; a key file's value loses nothing by it.
struct Deflater {
  z_stream zs{};
  bool ready = false;
  Deflater() {
    // 31 = 15-bit window plus 16: write a gzip header and trailer, not a zlib one.
    ready = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 1, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready) deflateEnd(&zs);
  }
};

std::vector<uint8_t> zlibGzip(std::span<const uint8_t> data) {
  thread_local Deflater deflater;
  if (!deflater.ready || deflateReset(&deflater.zs) != Z_OK)
    throw CompressionError("cannot start gzip compression");
  z_stream& zs = deflater.zs;
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int ret = deflate(&zs, Z_FINISH);
  size_t produced = out.size() - zs.avail_out;
  if (ret != Z_STREAM_END) throw CompressionError("gzip compression failed");
  out.resize(produced);
  return out;
}

struct Inflater {
  z_stream zs{};
  bool ready = false;
  Inflater() { ready = inflateInit2(&zs, 31) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&zs);
  }
};

}  // namespace

std::vector<uint8_t> GZipUtilPlugin::Compress(std::span<const uint8_t> data) {
  if (data.size() > UINT_MAX / 2) throw CompressionError("data too long to compress");
  // A small value costs zlib more to make its own codes for than to compress; a large one
  // gains by them.
  if (data.size() <= kFixedCodesUpTo) return fixed_deflate::gzip(data);
  return zlibGzip(data);
}

std::vector<uint8_t> GZipUtilPlugin::Uncompress(std::span<const uint8_t> data, size_t maxBytes) {
  maxBytes = std::min(maxBytes, kMaxUncompressed);
  if (data.empty()) throw CompressionError("not a gzip stream: no data");
  if (data.size() > UINT_MAX / 2) throw CompressionError("gzip data too long");
  // What this game writes reads without zlib; zlib reads the rest and names what is wrong.
  if (std::optional<std::vector<uint8_t>> plain = fixed_deflate::gunzip(data, maxBytes))
    return std::move(*plain);
  // One decompressor per thread, made at its first use and reset for each value.
  thread_local Inflater inflater;
  if (!inflater.ready || inflateReset(&inflater.zs) != Z_OK)
    throw CompressionError("cannot start gzip decompression");
  z_stream& zs = inflater.zs;

  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  std::vector<uint8_t> out;
  uint8_t chunk[16384];
  for (;;) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    int ret = inflate(&zs, Z_NO_FLUSH);
    size_t produced = sizeof chunk - zs.avail_out;
    if (out.size() + produced > maxBytes)
      throw CompressionError("gzip data expands past " + std::to_string(maxBytes) + " bytes");
    out.insert(out.end(), chunk, chunk + produced);
    if (ret == Z_STREAM_END) {
      if (zs.avail_in == 0) break;
      inflateReset(&zs);  // another member follows
      continue;
    }
    if (ret == Z_OK) continue;  // progress was made
    if (ret == Z_BUF_ERROR && zs.avail_in == 0) throw CompressionError("truncated gzip stream");
    throw CompressionError(std::string("damaged gzip stream: ") +
                           (zs.msg ? zs.msg : "inflate failed"));
  }
  return out;
}

}  // namespace handhold
