// One-line logging at three levels. Lines are kept for tests and for the headless report's
// error count; errors and debug lines go to stderr, verbose ones (what every run does, such as
// the publisher SDK's set-up) only when <APP>_LOG=verbose is set (HANDHOLD_LOG). The log is
// the process's, not a world's: every world, the store and the tools write to the one stream,
// and a test that runs two worlds reads both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hh::log {

enum class Level { Verbose, Debug, Error };

struct Line {
  Level level;
  std::string text;
};

void verbose(std::string_view text);
void debug(std::string_view text);
void error(std::string_view text);

// Lines written since the last clear (bounded; the oldest are dropped past a few thousand).
const std::vector<Line>& lines();
int errorCount();  // error lines since the last clear, including dropped ones
void clear();
// Turns the stderr echo off or on (tests keep it off to stay readable).
void setEcho(bool on);

}  // namespace hh::log
