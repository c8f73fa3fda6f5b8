/*
 * Turns the program's arguments into an Options value and refuses bad ones before the run starts.
 * parseArgs walks the arguments once, hands counts, sizes and insets to small parsers that throw
 * UsageError, then checks the rules that span several options. startGame turns a UsageError into
 * exit code 2 and other exceptions into 1. The target and insets checks are separate because
 * set-up calls them later, the insets one once the final screen size is known.
 */
#include "engine/runtime/command_line.h"

#include <charconv>
#include <cstdio>

#include "engine/platform/files.h"
#include "engine/runtime/replay.h"

namespace hh::cli {
namespace {

// The whole text must be digits: from_chars skips no spaces and takes no plus sign, and a number
// too large for long long comes back as an error code. "12x" parses as 12 but leaves p before the
// end, so it is refused, as are "" and "-5".
long long parseCount(const std::string& opt, const std::string& v) {
  long long n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size() || n < 0)
    throw UsageError(opt + " expects a whole number of 0 or more, got '" + v + "'");
  return n;
}

// Splits at the first 'x', so "540x1080" gives 540 and 1080, while "540x10x80" leaves "10x80" for
// the height, which parseCount refuses. The range check comes before the casts, so both sides fit
// an int.
std::pair<int, int> parseSize(const std::string& opt, const std::string& v) {
  auto x = v.find('x');
  if (x == std::string::npos) throw UsageError(opt + " expects WIDTHxHEIGHT, got '" + v + "'");
  long long w = parseCount(opt, v.substr(0, x)), h = parseCount(opt, v.substr(x + 1));
  const std::string most = std::to_string(kMaxScreenSide);
  if (w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide)
    throw UsageError(opt + " expects a size from 1x1 to " + most + "x" + most + ", got '" + v +
                     "'");
  return {static_cast<int>(w), static_cast<int>(h)};
}

Insets parseInsets(const std::string& opt, const std::string& v) {
  long long n[4];
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three fields end at a comma and the fourth takes all that is left. "1,2,3,4,5"
    // therefore hands "4,5" to parseCount, which refuses it, so there is no separate check for
    // extra fields.
    size_t end = i < 3 ? v.find(',', at) : v.size();
    if (end == std::string::npos)
      throw UsageError(opt + " expects LEFT,TOP,RIGHT,BOTTOM in pixels, got '" + v + "'");
    n[i] = parseCount(opt, v.substr(at, end - at));
    if (n[i] > kMaxScreenSide)
      throw UsageError(opt + " expects insets of at most " + std::to_string(kMaxScreenSide) +
                       " pixels");
    at = end + 1;
  }
  return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
          static_cast<float>(n[3])};
}

// An output given as the replay, or as another output, would be destroyed before it is read.
void checkOutputsApart(const Options& o) {
  // The replay must stay first: it is the one input, and the loop below starts at 1 so that only
  // outputs are named as the offender. Each output is compared with the entries before it, which
  // covers every pair once.
  const std::pair<const char*, const std::string*> named[] = {{"--replay", &o.replay},
                                                              {"--record", &o.record},
                                                              {"--screenshot", &o.screenshot},
                                                              {"--trace", &o.trace},
                                                              {"--state-hashes", &o.stateHashes}};
  for (size_t out = 1; out < std::size(named); ++out)
    for (size_t other = 0; other < out; ++other)
      if (!named[out].second->empty() && !named[other].second->empty() &&
          files::sameFile(*named[out].second, *named[other].second))
        throw UsageError(std::string(named[out].first) + " " + *named[out].second +
                         " is the file of " + named[other].first + "; give it a file of its own");
}

}  // namespace

// The safe area must keep at least this share of the screen's width and of its height: the heart,
// the badges, the pause button and the panels are laid out in it.
constexpr double kLeastSafeShare = 0.5;

// Exactly half passes. On a 540x1080 screen, top 300 and bottom 240 leave 540 pixels of height and
// are accepted; one pixel more leaves 539 and is refused.
void checkInsetsLeaveRoom(const Insets& i, std::pair<int, int> screen) {
  const double width = screen.first - i.left - i.right, height = screen.second - i.top - i.bottom;
  if (width < kLeastSafeShare * screen.first || height < kLeastSafeShare * screen.second)
    throw UsageError("--insets leave " + std::to_string(static_cast<long long>(width)) + "x" +
                     std::to_string(static_cast<long long>(height)) + " pixels of the " +
                     std::to_string(screen.first) + "x" + std::to_string(screen.second) +
                     " screen; the safe area needs at least half its width and half its height");
}

std::string printable(const std::string& text) {
  std::string out;
  // Read as unsigned, so the bytes of UTF-8 text, 0x80 and up, pass unchanged; as signed chars
  // they would be negative and fall under the 0x20 test. A newline becomes the four characters
  // \x0a.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Covers the two outputs that are written only when the run finishes. The trace and the state
// hashes open their own files during set-up.
void checkOutputTargets(const Options& o) {
  for (const std::string* out : {&o.record, &o.screenshot}) {
    if (out->empty()) continue;
    try {
      files::outputTarget(*out);
    } catch (const files::FileError& e) {
      throw std::runtime_error(std::string("cannot write ") +
                               (out == &o.record ? "replay file: " : "screenshot: ") + e.what());
    }
  }
}

Options parseArgs(int argc, char** argv, const GameSetup& setup) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own index, so the next argument is consumed whatever it looks like:
    // "--scene --headless" asks for a scene called "--headless". The option's name was copied into
    // a beforehand, so messages still name the option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    // A script's unset variable must not fall back to the player's own saves or files.
    auto nonEmpty = [&]() -> std::string {
      std::string v = value();
      if (v.empty()) throw UsageError(a + " needs a value, got an empty text");
      return v;
    };
    if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--headless")
      o.headless = true;
    else if (a == "--fixed-delta")
      o.fixedDelta = true;
    else if (a == "--scene")
      o.scene = nonEmpty();
    else if (a == "--frames")
      o.frames = parseCount(a, value());
    else if (a == "--replay")
      o.replay = nonEmpty();
    else if (a == "--record")
      o.record = nonEmpty();
    else if (a == "--screenshot")
      o.screenshot = nonEmpty();
    else if (a == "--trace")
      o.trace = nonEmpty();
    else if (a == "--state-hashes")
      o.stateHashes = nonEmpty();
    else if (a == "--data-dir")
      o.dataDir = nonEmpty();
    else if (a == "--assets")
      o.assets = nonEmpty();
    else if (a == "--seed")
      o.seed = static_cast<uint64_t>(parseCount(a, value()));
    else if (a == "--screen")
      o.screen = parseSize(a, value());
    else if (a == "--insets")
      o.insets = parseInsets(a, value());
    else {
      // The stored pointer refers into setup.options, so the setup must outlive the Options.
      // Repeated game options are all kept in order, whereas a repeated built-in option overwrites
      // its earlier value.
      const GameSetup::Option* match = nullptr;
      for (const auto& g : setup.options)
        if (g.name == a) match = &g;
      if (!match) throw UsageError("unknown option '" + a + "' (see --help)");
      o.gameOptions.emplace_back(match, value());
    }
  }
  // An empty name means none was given, and set-up then takes the first scene of the build list.
  if (!o.scene.empty()) {
    bool known = false;
    for (const auto& s : setup.buildList) known = known || s == o.scene;
    if (!known) {
      std::string all;
      for (const auto& s : setup.buildList) all += (all.empty() ? "" : ", ") + s;
      throw UsageError("no scene named '" + o.scene + "' (scenes: " + all + ")");
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (o.headless && !o.screenshot.empty())
    throw UsageError(
        "--screenshot needs a window: drop --headless (use SDL_VIDEODRIVER=offscreen)");
  checkOutputsApart(o);
  return o;
}

void printHelp(const GameSetup& setup) {
  std::printf(
      "usage: %s [options]\n"
      "  --scene NAME       start in this scene (",
      setup.appName.c_str());
  for (size_t i = 0; i < setup.buildList.size(); ++i)
    std::printf("%s%s", i ? ", " : "", setup.buildList[i].c_str());
  std::printf(
      ")\n"
      "  --headless         no window, no drawing, 1/60 s per frame, as fast as it goes\n"
      "  --frames N         stop after N frames\n"
      "  --replay FILE      pointer input from a replay file\n"
      "  --record FILE      write the pointer input of this run as a replay file\n"
      "  --screenshot FILE  write a PNG of the last drawn frame\n"
      "  --trace FILE       write one JSON line per frame: time, scene, buttons, scene state\n"
      "  --state-hashes FILE  write the simulation's state hash after every physics step\n"
      "  --screen WxH       screen size in pixels (default %dx%d)\n"
      "  --insets L,T,R,B   the screen's safe-area insets in pixels (as a notch would hide)\n"
      "  --fixed-delta      in a window too, 1/60 s per frame whatever the clock says\n"
      "  --data-dir DIR     the app's files directory (saves)\n"
      "  --assets DIR       the asset folder\n"
      "  --seed N           seed of the random numbers\n",
      setup.screenWidth, setup.screenHeight);
  // Name and value name share 19 columns with the space between them, so the help text lines up
  // with the built-in options: a 10-character name leaves 8 columns for its value name.
  for (const auto& g : setup.options)
    std::printf("  %s %-*s%s\n", g.name.c_str(), static_cast<int>(18 - g.name.size()),
                g.valueName.c_str(), g.help.c_str());
  std::printf("  --version          the version of the game\n");
  std::printf("  --help             this text\n");
}

}  // namespace hh::cli
