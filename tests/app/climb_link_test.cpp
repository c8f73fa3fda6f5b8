// Climb links: a small climb round trips; every kind of bad link is refused with the right one
// line, within its bounds, whether damaged by hand, by a truncation or by chance.
#include "app/climb_link.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace handhold {
namespace {

using Bytes = std::vector<uint8_t>;
using Refusal = ClimbLink::Refusal;

// The coding written out again on the test's side, so a case can say exactly which field is
// wrong and still carry a good checksum.
void varint(Bytes& out, uint64_t v) {
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02, and 0 still takes one byte.
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Packs the whole input in one call: deflateBound gives a buffer large enough for Z_FINISH to end
// the stream, and total_out then cuts it to the bytes written.
Bytes deflated(const Bytes& in) {
  z_stream z{};
  // The negative window size asks zlib for a raw deflate stream, with no header and no checksum of
  // its own; the code's CRC stands outside it.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, in.size()));
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Takes six bits at a time from the top and writes no padding. The single byte 0xFF gives "_" (63)
// from its first six bits and "w" (48) from the two left over.
std::string base64url(const Bytes& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (uint8_t b : in) {
    // At most 4 bits wait here before 8 more come in, so the live bits fit easily; older ones stay
    // above them and are masked off by the 63.
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += a[(bits >> held) & 63];
    }
  }
  // The last bits are moved up to the high end of their character, with zeros filling the low end.
  if (held > 0) out += a[(bits << (6 - held)) & 63];
  return out;
}

// What one code is built from. The defaults make a good header for grip level 3, and the numbers
// are wider than the game accepts so that a case can go out of range.
struct Fields {
  int format = 1;
  uint64_t physics = ClimbLink::physicsVersion();
  int mode = 0;
  uint64_t level = 3;
  uint64_t seed = 0;
  uint64_t width = 540, height = 1080;
  Bytes touches;  // before deflate
  bool goodCrc = true;
  Bytes trailing;  // after the deflate stream, inside the checksum
};

// One touch: time step in tenths of a millisecond, down, position steps in tenths of a pixel.
void touch(Bytes& out, uint64_t dt, bool down, int64_t dx, int64_t dy) {
  // The time step and the down flag share one varint: 200 with the finger up is written as 400,
  // 5000 with it down as 10001.
  varint(out, (dt << 1) | (down ? 1 : 0));
  // Zigzag keeps small negative steps short: -15 becomes 29 and 33 becomes 66. The left shift is
  // done unsigned, while the right shift of the signed value spreads its sign over all 64 bits.
  varint(out, (static_cast<uint64_t>(dx) << 1) ^ static_cast<uint64_t>(dx >> 63));
  varint(out, (static_cast<uint64_t>(dy) << 1) ^ static_cast<uint64_t>(dy >> 63));
}

// The count comes first, then steps from the touch before, the first one from zero: 0.5 s at (270,
// 400), then 0.02 s later at (268.5, 403.3).
Bytes twoTouches() {
  Bytes t;
  varint(t, 2);
  touch(t, 5000, true, 2700, 4000);
  touch(t, 200, false, -15, 33);
  return t;
}

// Lays out the header, the packed touches, any trailing bytes and the checksum, in the order the
// decoder reads them. No field is checked, so a wrong value goes out as given.
std::string code(const Fields& f) {
  Bytes out;
  out.push_back(static_cast<uint8_t>(f.format));
  varint(out, f.physics);
  out.push_back(static_cast<uint8_t>(f.mode));
  varint(out, f.level);
  varint(out, f.seed);
  varint(out, f.width);
  varint(out, f.height);
  const Bytes packed = deflated(f.touches);
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), f.trailing.begin(), f.trailing.end());
  // Taken after everything else is in place, so a wrong field or trailing bytes still carry a
  // matching checksum and must be refused for what they are.
  uint32_t crc = static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size())));
  if (!f.goodCrc) crc ^= 1;
  // The checksum goes lowest byte first.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return base64url(out);
}

Fields good() {
  Fields f;
  f.touches = twoTouches();
  return f;
}

TEST(ClimbLink, ASmallClimbRoundTripsFromALinkAFragmentOrABareCode) {
  Climb c;
  c.level = 4;
  c.replay.screen = std::make_pair(720, 1600);
  // The second and third touches share a time, so a step of zero must survive, and the last one
  // sits exactly on the one-day bound.
  c.replay.samples = {{0.01, {270.5f, 100}, false},
                      {0.51, {300, 90.25f}, true},
                      {0.51, {12.5f, 1599.9f}, true},
                      {86400.0, {0.1f, 0}, false}};
  const std::string bare = ClimbLink::encode(c);
  // The same climb must come out of all three forms, whatever stands before the key and with a
  // line end after the code.
  for (const std::string& link :
       {bare, "#climb=" + bare, "https://example.test/handhold/?x=1#climb=" + bare + "\n"}) {
    const ClimbLink::Decoded d = ClimbLink::decode(link);
    ASSERT_TRUE(d.climb.has_value()) << link;
    EXPECT_EQ(d.climb->level, 4);
    EXPECT_EQ(d.climb->replay.screen, std::make_pair(720, 1600));
    ASSERT_EQ(d.climb->replay.samples.size(), 4u);
    EXPECT_DOUBLE_EQ(d.climb->replay.samples[1].t, 0.51);
    // 90.25 is 902.5 tenths and is rounded up to 903.
    EXPECT_FLOAT_EQ(d.climb->replay.samples[1].position.y, 90.3f);  // tenths of a pixel
    EXPECT_FLOAT_EQ(d.climb->replay.samples[2].position.x, 12.5f);
    EXPECT_TRUE(d.climb->replay.samples[2].down);
    EXPECT_DOUBLE_EQ(d.climb->replay.samples[3].t, 86400.0);
  }
}

// A jump run's climb carries its wall's seed, every bit of it, and no level.
TEST(ClimbLink, AJumpRunRoundTripsWithItsWallsSeed) {
  // The largest seed has all 64 bits set and needs ten varint bytes, the last of them carrying a
  // single bit.
  for (const uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{0x68616e64686f6c64}, UINT64_MAX}) {
    Climb c;
    c.mode = Climb::Mode::Jump;
    c.seed = seed;
    c.replay.screen = std::make_pair(540, 1080);
    c.replay.samples = {{1.0083, {270, 640}, true}, {1.2, {300, 600}, false}};
    const ClimbLink::Decoded d = ClimbLink::decode(ClimbLink::fragment(c));
    ASSERT_TRUE(d.climb.has_value()) << seed;
    EXPECT_EQ(d.climb->mode, Climb::Mode::Jump);
    EXPECT_EQ(d.climb->level, 0);
    EXPECT_EQ(d.climb->seed, seed);
    ASSERT_EQ(d.climb->replay.samples.size(), 2u);
    EXPECT_DOUBLE_EQ(d.climb->replay.samples[0].t, 1.0083);
  }
}

// The refusal cases rest on this one: if the coding above drifted from the game's, they could be
// refused for that alone and still pass.
TEST(ClimbLink, TheTestsOwnCodingMatchesTheGames) {
  const ClimbLink::Decoded d = ClimbLink::decode(code(good()));
  ASSERT_TRUE(d.climb.has_value());
  ASSERT_EQ(d.climb->replay.samples.size(), 2u);
  EXPECT_DOUBLE_EQ(d.climb->replay.samples[0].t, 0.5);
  EXPECT_FLOAT_EQ(d.climb->replay.samples[1].position.x, 268.5f);
  EXPECT_FLOAT_EQ(d.climb->replay.samples[1].position.y, 403.3f);
}

struct BadCase {
  const char* name;
  std::string link;
  Refusal why;
};

// Builds the links that must be refused, each with the refusal expected. Most start from a good
// code and spoil one thing, so that nothing else can explain the answer.
std::vector<BadCase> badCases() {
  const std::string ok = code(good());
  std::vector<BadCase> out;
  auto add = [&](const char* name, std::string link, Refusal why) {
    out.push_back({name, std::move(link), why});
  };
  // Each call starts from a fresh good climb, so no change leaks into the next case.
  auto with = [&](auto change) {
    Fields f = good();
    change(f);
    return code(f);
  };
  add("empty", "", Refusal::Damaged);
  add("no_code_after_the_key", "https://example.test/#climb=", Refusal::Damaged);
  // "+" belongs to the ordinary base64 alphabet, where this one has "-".
  add("a_character_outside_the_alphabet", ok.substr(0, 10) + "+" + ok.substr(11), Refusal::Damaged);
  add("padding", ok + "==", Refusal::Damaged);
  add("truncated_by_one", ok.substr(0, ok.size() - 1), Refusal::Damaged);
  add("truncated_by_half", ok.substr(0, ok.size() / 2), Refusal::Damaged);
  std::string flipped = ok;
  // Picks a letter that differs from the one there, or the case would test an unchanged code.
  flipped[ok.size() / 2] = flipped[ok.size() / 2] == 'A' ? 'B' : 'A';
  add("one_character_changed", flipped, Refusal::Damaged);
  add("bad_checksum", with([](Fields& f) { f.goodCrc = false; }), Refusal::Damaged);
  add("oversized", std::string(ClimbLink::kMaxChars + 1, 'A'), Refusal::Damaged);
  // The code at the end is good, so only the length of the text around it can get it refused.
  add("oversized_page_address", std::string(3 * ClimbLink::kMaxChars, 'x') + "#climb=" + ok,
      Refusal::Damaged);
  // These codes arrive whole, under a good checksum, but ask for something this game does not
  // play; the player is then told of another version, not of damage.
  add("another_format", with([](Fields& f) { f.format = 2; }), Refusal::OtherVersion);
  add("another_physics", with([](Fields& f) { f.physics = ClimbLink::physicsVersion() + 1; }),
      Refusal::OtherVersion);
  add("another_mode", with([](Fields& f) { f.mode = 2; }), Refusal::OtherVersion);
  add("grip_level_0", with([](Fields& f) { f.level = 0; }), Refusal::OtherVersion);
  add("grip_level_6", with([](Fields& f) { f.level = 6; }), Refusal::OtherVersion);
  add("jump_run_with_a_level", with([](Fields& f) { f.mode = 1, f.level = 2; }),
      Refusal::OtherVersion);
  add("jump_run_of_another_physics", with([](Fields& f) {
        f.mode = 1, f.level = 0, f.seed = 7, f.physics = ClimbLink::physicsVersion() + 1;
      }),
      Refusal::OtherVersion);
  add("jump_run_of_another_format", with([](Fields& f) { f.mode = 1, f.level = 0, f.format = 0; }),
      Refusal::OtherVersion);
  add("jump_run_with_a_bad_checksum",
      with([](Fields& f) { f.mode = 1, f.level = 0, f.seed = 7, f.goodCrc = false; }),
      Refusal::Damaged);
  // Written by hand because Fields holds its seed in 64 bits and cannot express a longer one. The
  // code ends after the seed, with no screen or touches.
  add(
      "jump_seed_past_64_bits",
      [] {
        // The seed's varint runs on for ten bytes of seven bits: 70 bits.
        Bytes out{1};
        varint(out, ClimbLink::physicsVersion());
        out.push_back(1);
        varint(out, 0);
        out.insert(out.end(), 10, 0xff);
        out.push_back(0x01);
        uint32_t crc = static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size())));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        return base64url(out);
      }(),
      Refusal::Damaged);
  const std::string jump = with([](Fields& f) { f.mode = 1, f.level = 0, f.seed = 7; });
  add("jump_run_truncated", jump.substr(0, jump.size() - 2), Refusal::Damaged);
  add("screen_width_0", with([](Fields& f) { f.width = 0; }), Refusal::Damaged);
  add("screen_height_16385", with([](Fields& f) { f.height = 16385; }), Refusal::Damaged);
  // The checksum covers these bytes too, so the decoder has to notice that the deflate stream
  // ended before them.
  add("bytes_after_the_touches_stream", with([](Fields& f) {
        f.trailing = {1, 2, 3};
      }),
      Refusal::Damaged);
  add("a_touch_short_of_its_count", with([](Fields& f) {
        f.touches.clear();
        varint(f.touches, 3);
        touch(f.touches, 1, true, 1, 1);
        touch(f.touches, 1, false, 1, 1);
      }),
      Refusal::Damaged);
  // The count must not be believed before the bytes are there: making room for four billion
  // touches on its word would exhaust memory.
  add("a_count_of_billions", with([](Fields& f) {
        f.touches.clear();
        varint(f.touches, 4000000000u);
        touch(f.touches, 1, true, 1, 1);
      }),
      Refusal::Damaged);
  add("bytes_after_the_last_touch", with([](Fields& f) { f.touches.push_back(0); }),
      Refusal::Damaged);
  add("inflates_past_its_bound", with([](Fields& f) {
        // 700,000 still touches at the first point: a good climb but for its size.
        f.touches.clear();
        // A touch of three zero bytes has no time step, is up and does not move. With the three
        // bytes of the count they make 2,100,003 bytes, which deflate packs into a short code, so
        // the bound has to hold while inflating.
        varint(f.touches, 700000);
        f.touches.resize(f.touches.size() + 3 * 700000, 0);
      }),
      Refusal::Damaged);
  // All twelve bytes have the top bit set, so the touch count never comes to an end.
  add("an_endless_varint", with([](Fields& f) { f.touches.assign(12, 0xff); }), Refusal::Damaged);
  return out;
}

TEST(ClimbLink, RefusesEachKindOfBadLink) {
  for (const BadCase& c : badCases()) {
    const ClimbLink::Decoded d = ClimbLink::decode(c.link);
    EXPECT_FALSE(d.climb.has_value()) << c.name;
    EXPECT_EQ(d.refusal, c.why) << c.name;
  }
}

TEST(ClimbLink, TheTwoRefusalsReadAsOneLineEach) {
  ClimbLink::Decoded damaged{std::nullopt, Refusal::Damaged};
  ClimbLink::Decoded other{std::nullopt, Refusal::OtherVersion};
  EXPECT_STREQ(damaged.message(), "This climb link is damaged");
  EXPECT_STREQ(other.message(), "This climb was made by another version of the game");
}

// The replay reader's bounds, each from both sides: a day of touches, a million pixels.
struct Bound {
  const char* name;
  uint64_t dt;
  int64_t dx;
  bool accepted;
};

TEST(ClimbLink, KeepsTheReplayReadersBounds) {
  // In the code's units a day is 86,400 s times 10,000 and a million pixels is 10,000,000 tenths,
  // so each refused row is one unit past an accepted one.
  const Bound bounds[] = {
      {"a_day", 864000000, 0, true},
      {"a_day_and_a_tenth_of_a_millisecond", 864000001, 0, false},
      {"a_million_pixels", 1, 10000000, true},
      {"a_million_pixels_and_a_tenth", 1, 10000001, false},
      {"minus_a_million_pixels", 1, -10000000, true},
      {"minus_a_million_pixels_and_a_tenth", 1, -10000001, false},
  };
  // With a single touch the steps count from zero, so they are its time and its x themselves.
  for (const Bound& b : bounds) {
    Fields f = good();
    f.touches.clear();
    varint(f.touches, 1);
    touch(f.touches, b.dt, true, b.dx, 0);
    EXPECT_EQ(ClimbLink::decode(code(f)).climb.has_value(), b.accepted) << b.name;
  }
}

TEST(ClimbLink, RandomTextAndRandomBytesUnderAGoodChecksumAreRefusedOrRead) {
  // The fixed seed gives the same texts and bytes on each run, so a failure can be repeated.
  std::mt19937 rng(20270105);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 0 to 1199, so an empty text may come up too.
    std::string text(rng() % 1200, ' ');
    for (char& ch : text) ch = alphabet[rng() % alphabet.size()];
    if (!ClimbLink::decode(text).climb) ++refused;
  }
  // A random text passes the checksum about once in four billion tries.
  EXPECT_EQ(refused, 2000);

  // Random bodies behind a good header and checksum: read within bounds, or refused.
  for (int i = 0; i < 500; ++i) {
    Fields f = good();
    f.touches.resize(rng() % 400);
    for (uint8_t& b : f.touches) b = static_cast<uint8_t>(rng());
    const ClimbLink::Decoded d = ClimbLink::decode(code(f));
    // A touch takes at least three bytes, one for each varint, so a climb read from n bytes cannot
    // have more than n / 3 touches.
    if (d.climb)
      EXPECT_LE(d.climb->replay.samples.size(), f.touches.size() / 3);
    else
      EXPECT_EQ(d.refusal, Refusal::Damaged);
  }
}

}  // namespace
}  // namespace handhold

namespace handhold {
namespace {

// What is played again and kept is what a link carries: a touch between two tenths of a pixel
// or of a millisecond is moved onto them, and a climb longer than a link holds stays as it is.
TEST(ClimbLinkAsCoded, RoundsTouchesAsTheirCodeDoes) {
  Climb c;
  c.mode = Climb::Mode::Jump;
  c.seed = 9;
  c.replay.screen = std::make_pair(540, 1080);
  // The values lie on both sides of a half: 283.46 goes up to 283.5 and 283.44 down to 283.4,
  // while 1.00834 s loses its last digit.
  c.replay.samples = {{1.00834, {283.46f, 640.04f}, true}, {1.02, {283.44f, 640.06f}, false}};
  const Climb coded = ClimbLink::asCoded(c);
  ASSERT_EQ(coded.replay.samples.size(), 2u);
  EXPECT_DOUBLE_EQ(coded.replay.samples[0].t, 1.0083);
  EXPECT_FLOAT_EQ(coded.replay.samples[0].position.x, 283.5f);
  EXPECT_FLOAT_EQ(coded.replay.samples[0].position.y, 640.0f);
  EXPECT_FLOAT_EQ(coded.replay.samples[1].position.x, 283.4f);
  EXPECT_FLOAT_EQ(coded.replay.samples[1].position.y, 640.1f);
  EXPECT_EQ(coded.seed, 9u);
  // Rounding first changes nothing in the code, so a climb kept as coded and the original give the
  // same link.
  EXPECT_EQ(ClimbLink::encode(coded), ClimbLink::encode(c));

  Climb longer = c;
  longer.replay.samples.clear();
  // A touch a step, each to a new place: far more than a link's 32 KiB of code.
  uint32_t r = 12345;
  // The top ten bits of a wrapping 32-bit generator give 0 to 1023, too irregular for deflate to
  // shrink much. The added 0.37 lies off the tenths, so any rounding would show.
  auto next = [&r] { return static_cast<float>((r = r * 1103515245u + 12345u) >> 22) + 0.37f; };
  for (int i = 0; i < 60000; ++i) {
    const float x = next(), y = next();
    // The last touch comes at 1199.98 s and positions stay under 1024, well within the other
    // bounds, which leaves only the length to refuse this climb.
    longer.replay.samples.push_back({i * 0.02, {x, y}, i % 2 == 0});
  }
  const float first = longer.replay.samples[0].position.x;
  // Makes sure the climb really is too long for a link; otherwise the next check would not be
  // testing that case.
  ASSERT_FALSE(ClimbLink::decode(ClimbLink::encode(longer)).climb.has_value());
  EXPECT_FLOAT_EQ(ClimbLink::asCoded(longer).replay.samples[0].position.x, first);
}

}  // namespace
}  // namespace handhold
