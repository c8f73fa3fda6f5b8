// Climb codes. In this file:
//   putVarint, zigzag, Reader     the varints and a bounded reader of them
//   toBase64Url, fromBase64Url    the URL-safe text, strict both ways
//   deflateRaw, inflateRaw, crcOf the compression (inflated within its bound) and checksum
//   touchesOf, readTouches        the touches as steps of time and position
//   codeIn, checkedBytes, readCode   a link's code, its checksum, its header and touches
//   ClimbLink                     encode, decode, physicsOf
#include "app/climb_link.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "app/app_info.h"
#include "app/scene_loader.h"
#include "engine/physics/physics_version.h"

namespace handhold {

namespace {

using Bytes = std::vector<uint8_t>;

// Time is kept in tenths of a millisecond and position in tenths of a pixel, so 1.2345 s becomes
// 12345 and 12.3 pixels become 123. The two limits below are written out in the same units, so a
// change here must change them too, and it alters the meaning of codes already written.
constexpr double kTimeUnits = 1e4;  // per second
constexpr double kPixelUnits = 10;  // per pixel
// The replay reader's own limits: a day of touches, positions within a million pixels.
constexpr int64_t kMaxTime = int64_t{24} * 3600 * 10000;
constexpr int64_t kMaxPosition = int64_t{1000000} * 10;

// Any way a code fails to read; the caller turns it into the player's one line.
struct Refused {
  // Damaged stands for bytes that fail a check, OtherVersion for a sound code whose header names
  // something this build does not accept. The type does not derive from std::exception, so decode
  // needs a catch of its own for it.
  ClimbLink::Refusal why;
};

// Seven bits go into each byte, lowest group first, and the high bit is set on every byte but the
// last: 300 is written as 0xAC 0x02. Zero still takes one byte.
void putVarint(Bytes& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small moves in either
// direction stay short: -64 to 63 fit one varint byte. Without this a negative step would take ten
// bytes.
uint64_t zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// The inverse of zigzag: 3 gives 1 ^ -1, which is -2.
int64_t unzigzag(uint64_t v) {
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Holds pointers into the caller's bytes and copies nothing, so those bytes must outlive it.
// Running past the end throws Refused.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
  uint8_t byte() {
    if (at_ == end_) throw Refused{ClimbLink::Refusal::Damaged};
    return *at_++;
  }
  uint64_t varint() {
    uint64_t v = 0;
    // Shifts 0 to 63 make ten groups, enough for 64 bits. A tenth byte that still asks for more
    // falls out of the loop and is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = byte();
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    throw Refused{ClimbLink::Refusal::Damaged};
  }
  bool done() const { return at_ == end_; }
  const uint8_t* position() const { return at_; }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string toBase64Url(const Bytes& in) {
  std::string out;
  out.reserve((in.size() * 4 + 2) / 3);
  for (size_t i = 0; i < in.size(); i += 3) {
    const uint32_t n = (uint32_t{in[i]} << 16) |
                       (i + 1 < in.size() ? uint32_t{in[i + 1]} << 8 : 0) |
                       (i + 2 < in.size() ? uint32_t{in[i + 2]} : 0);
    // A short last group gives one character more than it has bytes and no padding: one byte left
    // gives two characters, two give three.
    const size_t chars = std::min<size_t>(4, in.size() - i + 1);
    for (size_t c = 0; c < chars; ++c) out += kAlphabet[(n >> (18 - 6 * c)) & 63];
  }
  return out;
}

Bytes fromBase64Url(std::string_view in) {
  // Built once from kAlphabet, so both directions share one alphabet; -1 marks a character outside
  // it. The lookup goes through uint8_t because a plain char may be negative.
  static const std::array<int8_t, 256> value = [] {
    std::array<int8_t, 256> v{};
    v.fill(-1);
    for (int i = 0; i < 64; ++i) v[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return v;
  }();
  // A lone last character carries six bits, too few for a byte, so no encoded text has this
  // length.
  if (in.size() % 4 == 1) throw Refused{ClimbLink::Refusal::Damaged};
  Bytes out;
  out.reserve(in.size() * 3 / 4);
  uint32_t bits = 0;
  int held = 0;
  for (char ch : in) {
    const int v = value[static_cast<uint8_t>(ch)];
    if (v < 0) throw Refused{ClimbLink::Refusal::Damaged};
    bits = (bits << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      // The cast keeps just the eight bits wanted; bytes already written remain above them in bits
      // and are pushed out by later shifts. After this, held is 0, 2 or 4.
      out.push_back(static_cast<uint8_t>(bits >> held));
    }
  }
  // The unused low bits of the last character are zero in a code this game wrote.
  if (bits & ((1u << held) - 1)) throw Refused{ClimbLink::Refusal::Damaged};
  return out;
}

Bytes deflateRaw(const Bytes& in) {
  z_stream z{};
  // Negative window bits select a raw stream with no zlib header or trailer, which saves
  // characters; the code carries its own checksum. inflateRaw must use the same setting.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate failed to start");
  // With room for deflateBound bytes, one call with Z_FINISH can complete the stream, so no output
  // loop is needed and any result but Z_STREAM_END is a failure.
  Bytes out(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// At most kMaxTouchBytes out, and the stream must end exactly at the end of its input.
Bytes inflateRaw(const uint8_t* data, size_t size) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflate failed to start");
  Bytes out;
  std::array<uint8_t, 16384> chunk;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    // The bound is tested after each chunk, so the output passes it by one chunk at most before
    // stopping. The borrowed error code ends the loop and makes the stream count as not whole,
    // even if it had just ended.
    if (out.size() > ClimbLink::kMaxTouchBytes) rc = Z_MEM_ERROR;
    if (rc == Z_BUF_ERROR) break;  // input ran out before the stream's end
  }
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) throw Refused{ClimbLink::Refusal::Damaged};
  return out;
}

uint32_t crcOf(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

int64_t timeUnits(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * kTimeUnits));
}
int64_t pixelUnits(float pixels) {
  return static_cast<int64_t>(std::llround(static_cast<double>(pixels) * kPixelUnits));
}

// Writes the count, then three varints a touch: the time step with the down flag in its lowest
// bit, then the x and y steps. A press 0.02 s after the touch before is 200 units, stored as 401.
// Steps are taken between rounded values, so rounding errors do not add up.
Bytes touchesOf(const hh::Replay& replay) {
  Bytes out;
  putVarint(out, replay.samples.size());
  int64_t t = 0, x = 0, y = 0;
  for (const hh::PointerSample& s : replay.samples) {
    // The step is stored unsigned, so a sample earlier than the one before it is given that one's
    // time, a step of zero.
    const int64_t nt = std::max(t, timeUnits(s.t));
    const int64_t nx = pixelUnits(s.position.x), ny = pixelUnits(s.position.y);
    putVarint(out, (static_cast<uint64_t>(nt - t) << 1) | (s.down ? 1 : 0));
    putVarint(out, zigzag(nx - x));
    putVarint(out, zigzag(ny - y));
    t = nt, x = nx, y = ny;
  }
  return out;
}

std::vector<hh::PointerSample> readTouches(const Bytes& touches) {
  Reader r(touches.data(), touches.size());
  const uint64_t count = r.varint();
  // Each touch takes three bytes at least: a count beyond that is a lie, not an allocation.
  if (count > touches.size() / 3) throw Refused{ClimbLink::Refusal::Damaged};
  std::vector<hh::PointerSample> out;
  out.reserve(count);
  int64_t t = 0, x = 0, y = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t timed = r.varint();
    const uint64_t dt = timed >> 1;
    const int64_t dx = unzigzag(r.varint()), dy = unzigzag(r.varint());
    // t never exceeds kMaxTime, so the subtraction cannot go negative, and testing before the
    // addition keeps a huge step from overflowing t.
    if (dt > static_cast<uint64_t>(kMaxTime - t)) throw Refused{ClimbLink::Refusal::Damaged};
    t += static_cast<int64_t>(dt);
    if (std::abs(dx) > 2 * kMaxPosition || std::abs(dy) > 2 * kMaxPosition)
      throw Refused{ClimbLink::Refusal::Damaged};
    x += dx, y += dy;
    if (std::abs(x) > kMaxPosition || std::abs(y) > kMaxPosition)
      throw Refused{ClimbLink::Refusal::Damaged};
    out.push_back({static_cast<double>(t) / kTimeUnits,
                   {static_cast<float>(static_cast<double>(x) / kPixelUnits),
                    static_cast<float>(static_cast<double>(y) / kPixelUnits)},
                   (timed & 1) != 0});
  }
  // Bytes left after the last touch mean the count and the data disagree.
  if (!r.done()) throw Refused{ClimbLink::Refusal::Damaged};
  return out;
}

// What follows "climb=" in a link, or the whole text when it is a bare code.
std::string_view codeIn(std::string_view link) {
  while (!link.empty() && std::isspace(static_cast<unsigned char>(link.front())))
    link.remove_prefix(1);
  while (!link.empty() && std::isspace(static_cast<unsigned char>(link.back())))
    link.remove_suffix(1);
  const size_t key = link.find(ClimbLink::kFragmentKey);
  if (key != std::string_view::npos) return link.substr(key + ClimbLink::kFragmentKey.size());
  return link;
}

// The level is compared while still 64 bits wide, so a huge value is refused here before readCode
// narrows it to int.
bool knownPlace(Climb::Mode mode, uint64_t level) {
  if (mode == Climb::Mode::Grip)
    return level >= static_cast<uint64_t>(SceneLoader::defaultLevel) &&
           level <= static_cast<uint64_t>(SceneLoader::maxLevel);
  return level == 0;
}

// The code's bytes without their checksum, once the checksum holds.
Bytes checkedBytes(std::string_view code) {
  if (code.size() > ClimbLink::kMaxChars) throw Refused{ClimbLink::Refusal::Damaged};
  Bytes bytes = fromBase64Url(code);
  // Four checksum bytes and at least one byte of content.
  if (bytes.size() < 5) throw Refused{ClimbLink::Refusal::Damaged};
  const size_t body = bytes.size() - 4;
  const uint32_t stored = uint32_t{bytes[body]} | uint32_t{bytes[body + 1]} << 8 |
                          uint32_t{bytes[body + 2]} << 16 | uint32_t{bytes[body + 3]} << 24;
  if (stored != crcOf(bytes.data(), body)) throw Refused{ClimbLink::Refusal::Damaged};
  bytes.resize(body);
  return bytes;
}

// Reads the fields in the order encode writes them. The checksum has already held, so an
// unfamiliar format, physics, mode or level is reported as another version and not as damage. The
// format byte comes first because the rest depends on it.
Climb readCode(std::string_view code, uint32_t physics) {
  const Bytes bytes = checkedBytes(code);
  const size_t body = bytes.size();
  Reader r(bytes.data(), body);
  if (r.byte() != ClimbLink::kFormatVersion) throw Refused{ClimbLink::Refusal::OtherVersion};
  if (r.varint() != physics) throw Refused{ClimbLink::Refusal::OtherVersion};
  const uint8_t mode = r.byte();
  // Day is the upper bound here, so a mode numbered above it is refused until this test is
  // changed.
  if (mode > static_cast<uint8_t>(Climb::Mode::Day))
    throw Refused{ClimbLink::Refusal::OtherVersion};
  Climb climb;
  climb.mode = static_cast<Climb::Mode>(mode);
  const uint64_t level = r.varint();
  if (!knownPlace(climb.mode, level)) throw Refused{ClimbLink::Refusal::OtherVersion};
  climb.level = static_cast<int>(level);
  climb.seed = r.varint();
  const uint64_t w = r.varint(), h = r.varint();
  if (w < 1 || h < 1 || w > hh::kMaxScreenSide || h > hh::kMaxScreenSide)
    throw Refused{ClimbLink::Refusal::Damaged};
  climb.replay.screen = std::make_pair(static_cast<int>(w), static_cast<int>(h));
  // No length is stored for the touches: everything after the header is the compressed stream.
  const size_t headerSize = static_cast<size_t>(r.position() - bytes.data());
  climb.replay.samples = readTouches(inflateRaw(r.position(), body - headerSize));
  return climb;
}

}  // namespace

uint32_t ClimbLink::physicsVersion() {
  return static_cast<uint32_t>(hh::physics::kVersion);
}

std::string ClimbLink::encode(const Climb& climb, uint32_t physics) {
  Bytes out;
  out.push_back(static_cast<uint8_t>(kFormatVersion));
  putVarint(out, physics);
  out.push_back(static_cast<uint8_t>(climb.mode));
  putVarint(out, static_cast<uint64_t>(climb.level));
  putVarint(out, climb.seed);
  // A replay without a screen is written with the design size, 540 by 1080, so a decoded climb has
  // a screen even when the original had none.
  const auto screen = climb.replay.screen.value_or(std::make_pair(kDesignWidth, kDesignHeight));
  putVarint(out, static_cast<uint64_t>(screen.first));
  putVarint(out, static_cast<uint64_t>(screen.second));
  const Bytes packed = deflateRaw(touchesOf(climb.replay));
  out.insert(out.end(), packed.begin(), packed.end());
  const uint32_t crc = crcOf(out.data(), out.size());
  // Lowest byte first, as checkedBytes reads it. The checksum covers everything before it, header
  // and compressed touches alike.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return toBase64Url(out);
}

ClimbLink::Decoded ClimbLink::decode(std::string_view link, uint32_t physics) {
  // A page address may come before the code, but not a book of it.
  if (link.size() > 2 * kMaxChars) return {std::nullopt, Refusal::Damaged};
  try {
    // On success the refusal is just a filler; it has a meaning only when the climb is empty.
    return {readCode(codeIn(link), physics), Refusal::Damaged};
  } catch (const Refused& r) {
    return {std::nullopt, r.why};
  } catch (const std::exception&) {
    // zlib could not start (no memory): the link is not played either way.
    return {std::nullopt, Refusal::Damaged};
  }
}

// Reads no further than the physics number, so it also answers for codes that decode would refuse
// as other physics. The stored bests rely on this to learn which number to pass to decode. An
// answer does not promise that the mode, level or touches are readable.
std::optional<uint32_t> ClimbLink::physicsOf(std::string_view link) {
  if (link.size() > 2 * kMaxChars) return std::nullopt;
  try {
    const Bytes bytes = checkedBytes(codeIn(link));
    Reader r(bytes.data(), bytes.size());
    if (r.byte() != kFormatVersion) return std::nullopt;
    const uint64_t physics = r.varint();
    if (physics > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(physics);
  } catch (const Refused&) {
    return std::nullopt;
  }
}

}  // namespace handhold
