// Gzip for compressed key files (fixed codes of our own and zlib stand in for the phone's Java
// gzip helper).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace handhold {

class GZipUtilPlugin {
 public:
  // A decompressed payload larger than this is refused: a key file holds one small value,
  // and a tiny damaged or hostile file must not inflate into gigabytes.
  static constexpr size_t kMaxUncompressed = size_t{64} << 20;

  // Data up to this size is written with deflate's fixed codes (fixed_deflate.h), longer data
  // by zlib with codes of its own.
  static constexpr size_t kFixedCodesUpTo = 4096;

  GZipUtilPlugin() = default;

  // One gzip stream (RFC 1952) of data.
  static std::vector<uint8_t> Compress(std::span<const uint8_t> data);
  // The bytes a gzip stream holds; several members in a row are joined. Throws
  // CompressionError for anything else, a truncated stream, or output past kMaxUncompressed.
  // maxBytes lowers the bound for a caller that expects less.
  static std::vector<uint8_t> Uncompress(std::span<const uint8_t> data,
                                         size_t maxBytes = kMaxUncompressed);
};

// Empty on purpose: the interface's name for the plugin, which does the work.
class GZipUtil : public GZipUtilPlugin {};

}  // namespace handhold
