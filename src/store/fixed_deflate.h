// Gzip with deflate's fixed codes, for the small values a key file holds: building zlib's
// per-stream code trees costs a microsecond and more, while a value of a few dozen bytes gains
// nothing from trees of its own. Any gzip reader reads what this writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace handhold::fixed_deflate {

// One gzip member: a single final block of fixed codes over a greedy pass for repeats.
std::vector<uint8_t> gzip(std::span<const uint8_t> data);

// The bytes of a gzip stream that is one member with no optional header fields, whose blocks
// are fixed-code or stored, ending where the data ends with its check and size right, and of at
// most maxBytes. Anything else gives nothing, damage included: the caller hands the stream to
// a whole inflater, which reads the rest and names what is wrong.
std::optional<std::vector<uint8_t>> gunzip(std::span<const uint8_t> data, size_t maxBytes);

}  // namespace handhold::fixed_deflate
