#include "engine/platform/log.h"

#include <cstdio>

namespace hh::log {
namespace {
constexpr size_t kMaxKept = 4096;
std::vector<Line> gLines;
int gErrors = 0;
bool gEcho = true;

void write(Level level, std::string_view text) {
  if (level == Level::Error) ++gErrors;
  if (gEcho) {
    std::fprintf(stderr, "%s%.*s\n", level == Level::Error ? "error: " : "",
                 static_cast<int>(text.size()), text.data());
  }
  if (gLines.size() >= kMaxKept) gLines.erase(gLines.begin());
  gLines.push_back({level, std::string(text)});
}
}  // namespace

void debug(std::string_view text) { write(Level::Debug, text); }
void error(std::string_view text) { write(Level::Error, text); }
const std::vector<Line>& lines() { return gLines; }
int errorCount() { return gErrors; }
void clear() {
  gLines.clear();
  gErrors = 0;
}
void setEcho(bool on) { gEcho = on; }

}  // namespace hh::log
