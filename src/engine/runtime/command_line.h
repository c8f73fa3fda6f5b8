// The program's command line: its options, the checks made before the first frame and the
// help text. The run (runtime.cpp) is its only reader.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"

namespace hh::cli {

struct Options {
  std::string scene;
  bool headless = false;
  bool fixedDelta = false;
  std::optional<long long> frames;
  std::string replay, record, screenshot, trace, stateHashes, dataDir, assets;
  std::optional<uint64_t> seed;
  std::optional<std::pair<int, int>> screen;
  std::optional<Insets> insets;
  bool help = false;
  bool version = false;
  std::vector<std::pair<const GameSetup::Option*, std::string>> gameOptions;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Options parseArgs(int argc, char** argv, const GameSetup& setup);
void printHelp(const GameSetup& setup);
// Refused before the first frame: a run must not play to its end and then find it cannot write.
void checkOutputTargets(const Options& o);
// Insets that leave less than a usable screen are a usage error.
void checkInsetsLeaveRoom(const Insets& i, std::pair<int, int> screen);
// A text from the command line as it may be shown on a terminal: no control characters.
std::string printable(const std::string& text);

}  // namespace hh::cli
