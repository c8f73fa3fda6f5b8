#include "store/gzip_util.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "store/value.h"

namespace handhold {

std::vector<uint8_t> GZipUtilPlugin::Compress(std::span<const uint8_t> data) {
  if (data.size() > UINT_MAX / 2) throw CompressionError("data too long to compress");
  z_stream zs{};
  // 31 = 15-bit window plus 16: write a gzip header and trailer, not a zlib one.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw CompressionError("cannot start gzip compression");
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int ret = deflate(&zs, Z_FINISH);
  size_t produced = out.size() - zs.avail_out;
  deflateEnd(&zs);
  if (ret != Z_STREAM_END) throw CompressionError("gzip compression failed");
  out.resize(produced);
  return out;
}

std::vector<uint8_t> GZipUtilPlugin::Uncompress(std::span<const uint8_t> data, size_t maxBytes) {
  maxBytes = std::min(maxBytes, kMaxUncompressed);
  if (data.empty()) throw CompressionError("not a gzip stream: no data");
  if (data.size() > UINT_MAX / 2) throw CompressionError("gzip data too long");
  z_stream zs{};
  if (inflateInit2(&zs, 31) != Z_OK) throw CompressionError("cannot start gzip decompression");
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&zs};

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
