// The MS-NRBF binary object-graph format, only as far as one stored value needs it: a boxed
// int32, int64, bool, float or double (a system class record with its one "m_value" member)
// or a string (a string object record), between the header and the message end.
//
// A key file is outside input, so the reader is an allow-list: it takes only those records
// in that order, checks every length against the bytes that remain before using it, and
// allocates at most what the input holds. There is no nesting to bound: no record it accepts
// can contain another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "store/value.h"

namespace handhold::nrbf {

// Throws StoreError for a none value or a string that is not UTF-8 (it could not be a
// runtime string on the other side).
std::vector<uint8_t> encode(const Value& value);

// One record as the reader saw it, for the inspector.
struct Record {
  size_t offset;
  std::string text;
};

// Throws FormatError for anything but exactly one supported value graph.
Value decode(std::span<const uint8_t> bytes, std::vector<Record>* records = nullptr);

}  // namespace handhold::nrbf
