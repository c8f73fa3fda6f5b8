// The .NET binary format for one boxed value, in order: the record numbers and the boxed
// types, UTF-8 checking, the writer and the bounded reader, encode, then decode (which
// describes each record it reads only for the inspector).
#include "store/nrbf.h"

#include <bit>
#include <cstring>

namespace handhold::nrbf {
namespace {

// Record type numbers.
constexpr uint8_t kHeader = 0;
// Picks the branch for a boxed value in decode, as kBinaryObjectString does for a string; any
// other number at that place is refused.
constexpr uint8_t kSystemClassWithMembersAndTypes = 4;
constexpr uint8_t kBinaryObjectString = 6;
constexpr uint8_t kMessageEnd = 11;
// Binary type of a member whose value follows inline.
constexpr uint8_t kBinaryTypePrimitive = 0;
// Primitive type numbers.
constexpr uint8_t kPrimBoolean = 1;
// These codes are stored in the file and compared on reading, so changing one makes values already
// written unreadable.
constexpr uint8_t kPrimDouble = 6;
constexpr uint8_t kPrimInt32 = 8;
constexpr uint8_t kPrimInt64 = 9;
constexpr uint8_t kPrimSingle = 11;

// encode gives this id to both the header and the single object. decode accepts any positive root
// id, provided the object repeats it.
constexpr int32_t kRootId = 1;
constexpr char kMemberName[] = "m_value";

// One row per boxable type: encode finds its row by type, decode by class name. Both then switch
// on the type, so a new row needs a case in each switch as well; the default branches write no
// value bytes and leave the decoded value none.
struct Boxed {
  ValueType type;
  const char* className;
  uint8_t primitive;
  // Bytes decode reads for the value. The widths in encode's switch have to agree with it, or the
  // message end is looked for at the wrong offset.
  size_t size;
};
constexpr Boxed kBoxed[] = {
    {ValueType::Int32, "System.Int32", kPrimInt32, 4},
    {ValueType::Int64, "System.Int64", kPrimInt64, 8},
    {ValueType::Bool, "System.Boolean", kPrimBoolean, 1},
    {ValueType::Float, "System.Single", kPrimSingle, 4},
    {ValueType::Double, "System.Double", kPrimDouble, 8},
};

// Skips ASCII in blocks, and decodes one character at a time when a block holds a byte with its
// top bit set. Each pass starts on a character boundary, so the blocks are tried again after every
// character. An empty string is valid.
bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Thirty-two, then eight ASCII bytes at a time: most stored text is ASCII.
    if (s.size() - i >= 32) {
      // Copied by memcpy because the text may start at any alignment. The top bit of some byte
      // survives the OR exactly when one of the 32 bytes is not ASCII.
      uint64_t words[4];
      std::memcpy(words, s.data() + i, 32);
      if (!((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u)) {
        i += 32;
        continue;
      }
    }
    uint64_t eight;
    if (s.size() - i >= 8 &&
        (std::memcpy(&eight, s.data() + i, 8), !(eight & 0x8080808080808080u))) {
      i += 8;
      continue;
    }
    auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // n counts the continuation bytes still to come; cp starts with the payload bits of the lead
      // byte.
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      // A continuation byte with no lead before it (0x80 to 0xBF), or a lead of 0xF8 and up.
      return false;
    }
    // The character takes n + 1 bytes. E2 82 at the very end has n = 2 with 2 bytes left, so it is
    // refused before the loop could read past the text.
    if (s.size() - i <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Six bits per continuation byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by n, the smallest code point that needs that many continuation bytes. C0 80
    // decodes to 0, below 0x80, and is refused.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

class Writer {
 public:
  explicit Writer(size_t expected) { out.reserve(expected); }
  void byte(uint8_t b) { out.push_back(b); }
  void i32(int32_t v) { u(static_cast<uint32_t>(v), 4); }
  // Low byte first whatever the host's byte order: 1 with n = 4 gives 01 00 00 00. n may be at
  // most 8, the size of the buffer.
  void u(uint64_t v, size_t n) {
    uint8_t b[8];
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    out.insert(out.end(), b, b + n);
  }
  // Length-prefixed string: the byte count in 7-bit groups, low group first.
  void lps(std::string_view s) {
    auto n = static_cast<uint32_t>(s.size());
    // 300 is written AC 02: low group 0x2C with the continue bit, then 2. Testing at the end makes
    // an empty string still write its single zero byte.
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      byte(n ? (b | 0x80) : b);
    } while (n);
    // As bytes: a char-by-char insert converts each one on its way.
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    out.insert(out.end(), bytes, bytes + s.size());
  }
  std::vector<uint8_t> out;
};

// A cursor over bytes it does not own. Every read passes need before moving pos, so pos stays
// within the input and remaining cannot wrap below zero.
class Reader {
 public:
  Reader(std::span<const uint8_t> b, std::vector<Record>* r) : bytes(b), records(r) {}

  size_t remaining() const { return bytes.size() - pos; }
  void need(size_t n, const char* what) const {
    // Compared with what remains rather than by adding n to pos, which a huge n could overflow.
    if (n > remaining())
      throw FormatError(std::string("truncated data: ") + what + " needs " + std::to_string(n) +
                        " bytes at offset " + std::to_string(pos) + ", " +
                        std::to_string(remaining()) + " remain");
  }
  uint8_t byte(const char* what) {
    need(1, what);
    return bytes[pos++];
  }
  uint64_t u(size_t n, const char* what) {
    need(n, what);
    uint64_t v = 0;
    if (std::endian::native == std::endian::little && n == 4) {
      uint32_t word;  // the record's common width, read whole
      std::memcpy(&word, bytes.data() + pos, 4);
      v = word;
    } else {
      for (size_t i = 0; i < n; ++i) v |= uint64_t{bytes[pos + i]} << (8 * i);
    }
    pos += n;
    return v;
  }
  // Narrowed to 32 bits first, then taken as signed: FF FF FF FF reads as -1.
  int32_t i32(const char* what) { return static_cast<int32_t>(static_cast<uint32_t>(u(4, what))); }
  std::string lps(const char* what) {
    uint32_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b = byte(what);
      // At most five groups, and the fifth may only carry the top three bits of 31.
      if (i == 4 && b > 0x07) throw FormatError(std::string("bad string length in ") + what);
      // AC 02 gives 0x2C, then 2 << 7 added, 300. The check above also refuses a continue bit in
      // the fifth byte, so the shift stops at 28 and the length at INT32_MAX.
      len |= uint32_t{static_cast<uint8_t>(b & 0x7F)} << (7 * i);
      if (!(b & 0x80)) break;
    }
    // Before the string is made, so a false length fails without allocating for it.
    need(len, what);
    std::string s(reinterpret_cast<const char*>(bytes.data() + pos), len);
    pos += len;
    return s;
  }
  // The record's description is made only when someone keeps records (the inspector): a
  // plain decode builds no text.
  template <class Describe>
  void note(size_t at, Describe describe) {
    // describe runs at once, inside this call, so the callers' lambdas may capture their locals by
    // reference.
    if (records) records->push_back({at, describe()});
  }

  std::span<const uint8_t> bytes;
  size_t pos = 0;
  std::vector<Record>* records;
};

std::string at(size_t offset) {
  return " at offset " + std::to_string(offset);
}

}  // namespace

// The longest boxed form, a double, takes 59 bytes: 17 of header, 41 of record and 1 of end. A
// failure throws, so no partial output reaches the caller.
std::vector<uint8_t> encode(const Value& value) {
  // Header, record and end: 64 bytes hold every boxed value, a string adds its own length.
  Writer w(64 + (value.is<std::string>() ? value.as<std::string>().size() : 0));
  w.byte(kHeader);
  w.i32(kRootId);
  w.i32(-1);  // header id
  w.i32(1);   // major version
  w.i32(0);   // minor version
  if (value.is<std::string>()) {
    const std::string& s = value.as<std::string>();
    if (!validUtf8(s)) throw StoreError("string value is not valid UTF-8");
    // Keeps the cast in Writer::lps lossless and the length within what Reader::lps accepts.
    if (s.size() > INT32_MAX) throw StoreError("string value too long");
    w.byte(kBinaryObjectString);
    w.i32(kRootId);
    w.lps(s);
  } else {
    const Boxed* box = nullptr;
    for (const Boxed& b : kBoxed)
      if (b.type == value.type()) box = &b;
    // Reached by a none value, which has no row in kBoxed.
    if (!box) throw StoreError("cannot serialize a " + value.typeName() + " value");
    w.byte(kSystemClassWithMembersAndTypes);
    w.i32(kRootId);
    w.lps(box->className);
    w.i32(1);  // member count
    w.lps(kMemberName);
    w.byte(kBinaryTypePrimitive);
    w.byte(box->primitive);
    switch (value.type()) {
      case ValueType::Int32:
        w.i32(value.as<int32_t>());
        break;
      case ValueType::Int64:
        w.u(static_cast<uint64_t>(value.as<int64_t>()), 8);
        break;
      case ValueType::Bool:
        w.byte(value.as<bool>() ? 1 : 0);
        break;
      case ValueType::Float:
        // The bit pattern is stored, not a converted number, so negative zero and NaN bits are
        // kept.
        w.u(std::bit_cast<uint32_t>(value.as<float>()), 4);
        break;
      case ValueType::Double:
        w.u(std::bit_cast<uint64_t>(value.as<double>()), 8);
        break;
      default:
        break;
    }
  }
  w.byte(kMessageEnd);
  // out is a member, not a local, so without the move it would be copied.
  return std::move(w.out);
}

// Reads front to back and throws at the first mismatch. Descriptions are appended to records, so
// those of the records read before a failure stay there.
Value decode(std::span<const uint8_t> bytes, std::vector<Record>* records) {
  Reader r(bytes, records);
  if (bytes.empty()) throw FormatError("no serialized data");

  // Taken before each record's type byte, so that messages and notes point at the start of the
  // record rather than at the failing field.
  size_t start = r.pos;
  if (uint8_t t = r.byte("header"); t != kHeader)
    throw FormatError("expected the serialization header, found record type " + std::to_string(t) +
                      at(start));
  int32_t rootId = r.i32("header");
  int32_t headerId = r.i32("header");
  int32_t major = r.i32("header");
  int32_t minor = r.i32("header");
  if (major != 1 || minor != 0)
    throw FormatError("unsupported format version " + std::to_string(major) + "." +
                      std::to_string(minor));
  if (rootId <= 0) throw FormatError("bad root object id " + std::to_string(rootId));
  r.note(start, [&] {
    return "SerializationHeader rootId=" + std::to_string(rootId) +
           " headerId=" + std::to_string(headerId) + " version=1.0";
  });

  Value value;
  start = r.pos;
  uint8_t type = r.byte("record type");
  if (type == kBinaryObjectString) {
    int32_t id = r.i32("string record");
    if (id != rootId)
      throw FormatError("object id " + std::to_string(id) + " is not the root id" + at(start));
    std::string s = r.lps("string value");
    if (!validUtf8(s)) throw FormatError("string value is not valid UTF-8" + at(start));
    // Has to come before s is moved into value, since the description reads its size.
    r.note(start, [&] {
      return "BinaryObjectString id=" + std::to_string(id) + " length=" + std::to_string(s.size());
    });
    value = Value(std::move(s));
  } else if (type == kSystemClassWithMembersAndTypes) {
    int32_t id = r.i32("class record");
    if (id != rootId)
      throw FormatError("object id " + std::to_string(id) + " is not the root id" + at(start));
    std::string name = r.lps("class name");
    const Boxed* box = nullptr;
    for (const Boxed& b : kBoxed)
      if (name == b.className) box = &b;
    // The name comes from the input and may be very long, so the message quotes at most 64
    // characters. Past this line it equals a name in kBoxed and is quoted whole.
    if (!box) throw FormatError("unsupported class \"" + name.substr(0, 64) + "\"" + at(start));
    int32_t members = r.i32("member count");
    if (members != 1)
      throw FormatError("class " + name + " with " + std::to_string(members) + " members" +
                        at(start));
    if (std::string member = r.lps("member name"); member != kMemberName)
      throw FormatError("class " + name + " with unexpected member \"" + member.substr(0, 64) +
                        "\"" + at(start));
    uint8_t binaryType = r.byte("member type");
    uint8_t primitive = r.byte("member type");
    if (binaryType != kBinaryTypePrimitive || primitive != box->primitive)
      throw FormatError("class " + name + " with unexpected member type " +
                        std::to_string(binaryType) + "/" + std::to_string(primitive) + at(start));
    uint64_t raw = r.u(box->size, "member value");
    switch (box->type) {
      case ValueType::Int32:
        // raw is zero-extended, so the sign returns through the 32-bit cast: FE FF FF FF is
        // 4294967294, then -2.
        value = Value(static_cast<int32_t>(static_cast<uint32_t>(raw)));
        break;
      case ValueType::Int64:
        value = Value(static_cast<int64_t>(raw));
        break;
      case ValueType::Bool:
        // encode writes just 0 or 1; another byte is refused rather than read as true.
        if (raw > 1) throw FormatError("bad boolean byte " + std::to_string(raw) + at(start));
        value = Value(raw == 1);
        break;
      case ValueType::Float:
        value = Value(std::bit_cast<float>(static_cast<uint32_t>(raw)));
        break;
      case ValueType::Double:
        value = Value(std::bit_cast<double>(raw));
        break;
      default:
        break;
    }
    // After the switch, because the description prints the finished value.
    r.note(start, [&] {
      return "SystemClassWithMembersAndTypes id=" + std::to_string(id) + " class=" + name +
             " members=[m_value: Primitive " + std::to_string(primitive) +
             "] value=" + value.toString();
    });
  } else {
    throw FormatError("unsupported record type " + std::to_string(type) + at(start));
  }

  start = r.pos;
  if (uint8_t t = r.byte("message end"); t != kMessageEnd)
    throw FormatError("expected the message end, found record type " + std::to_string(t) +
                      at(start));
  r.note(start, [] { return std::string("MessageEnd"); });
  // Leftover bytes make the whole input invalid, even though a complete value has been read by
  // then.
  if (r.remaining() != 0)
    throw FormatError(std::to_string(r.remaining()) + " bytes after the message end" + at(r.pos));
  return value;
}

}  // namespace handhold::nrbf
