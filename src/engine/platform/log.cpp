#include "engine/platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/app_identity.h"

namespace hh::log {
namespace {
constexpr size_t kMaxKept = 4096;
std::vector<Line> gLines;
int gErrors = 0;
bool gEcho = true;

// Verbose lines reach stderr only when the app's <APP>_LOG=verbose asks for them, so a plain
// run prints only what is worth a look.
bool echoes(Level level) {
  if (!gEcho) return false;
  if (level != Level::Verbose) return true;
  const char* wanted = app::setting("LOG");
  return wanted && std::strcmp(wanted, "verbose") == 0;
}

void write(Level level, std::string_view text) {
  if (level == Level::Error) ++gErrors;
  if (echoes(level)) {
    std::fprintf(stderr, "%s%.*s\n", level == Level::Error ? "error: " : "",
                 static_cast<int>(text.size()), text.data());
  }
  if (gLines.size() >= kMaxKept) gLines.erase(gLines.begin());
  gLines.push_back({level, std::string(text)});
}
}  // namespace

void verbose(std::string_view text) {
  write(Level::Verbose, text);
}
void debug(std::string_view text) {
  write(Level::Debug, text);
}
void error(std::string_view text) {
  write(Level::Error, text);
}
const std::vector<Line>& lines() {
  return gLines;
}
int errorCount() {
  return gErrors;
}
void clear() {
  gLines.clear();
  gErrors = 0;
}
void setEcho(bool on) {
  gEcho = on;
}

}  // namespace hh::log
