// A climb as text: the touches of one grip clear or jump run, small enough for a link's
// fragment and for a save key. A link is hostile input: it is read within fixed bounds of time
// and memory, names no file and reaches nothing but the climb it holds.
//
//   code   = base64url(header, deflate(touches), crc32 of all before it), no padding
//   header = format version (byte), physics version, mode (byte), level, seed, screen w, h
//            (varints)
//   touch  = varint (steps of 0.1 ms since the last << 1 | down), zigzag varints dx, dy in
//            tenths of a pixel
// Times are whole tenths of a millisecond and positions tenths of a pixel, as a replay file
// keeps them, so a replay file and its code play the same climb.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/replay.h"

namespace handhold {

struct Climb {
  // Day: a day's wall (the day's climb), named in `seed` by its day number and the version of
  // the generator that drew it (DayBests::seedOf).
  enum class Mode : uint8_t { Grip = 0, Jump = 1, Day = 2 };
  Mode mode = Mode::Grip;
  int level = 0;      // the grip level, 1 to 5; 0 for a jump run or a day
  uint64_t seed = 0;  // the jump wall's random seed, the day's number; 0 for a grip level
  hh::Replay replay;  // its screen, and the touches timed from the level's start
};

class ClimbLink {
 public:
  static constexpr int kFormatVersion = 1;
  // A link's fragment beyond this is refused unread: every real climb's is far shorter.
  static constexpr size_t kMaxChars = 32 * 1024;
  // What a code's touches may inflate to, well below the replay reader's 16 MiB.
  static constexpr size_t kMaxTouchBytes = size_t{1} << 20;
  // The fragment's name in a page address: "...#climb=CODE".
  static constexpr std::string_view kFragmentKey = "climb=";

  static constexpr const char* kDamagedText = "This climb link is damaged";
  static constexpr const char* kOtherVersionText =
      "This climb was made by another version of the game";

  // The physics the game's climbs are simulated with; a climb of another never plays.
  static uint32_t physicsVersion();

  static std::string encode(const Climb& climb, uint32_t physics = physicsVersion());
  // "#climb=CODE": the page's address goes before it.
  static std::string fragment(const Climb& climb) {
    return "#" + std::string(kFragmentKey) + encode(climb);
  }

  enum class Refusal { Damaged, OtherVersion };
  struct Decoded {
    std::optional<Climb> climb;
    Refusal refusal = Refusal::Damaged;
    // The one line shown to the player when refused.
    const char* message() const {
      return refusal == Refusal::Damaged ? kDamagedText : kOtherVersionText;
    }
  };
  // A whole link, a fragment or a bare code; surrounding white space is ignored.
  static Decoded decode(std::string_view link, uint32_t physics = physicsVersion());
  // The physics version an undamaged code was made with (a stored best from before an update).
  static std::optional<uint32_t> physicsOf(std::string_view link);
  // The climb as its code keeps it (times to a tenth of a millisecond, positions to a tenth of a
  // pixel): what is played again, kept and shared, so a link plays what its sharer's game did.
  // A climb longer than a link holds is left as it is.
  static Climb asCoded(const Climb& climb) {
    std::optional<Climb> coded = decode(encode(climb)).climb;
    return coded ? *std::move(coded) : climb;
  }
};

}  // namespace handhold
