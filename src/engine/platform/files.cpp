#include "engine/platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace hh::files {
namespace {
std::string gOverride;

std::filesystem::path chosenDirectory() {
  if (!gOverride.empty()) return gOverride;
  if (const char* d = std::getenv("HANDHOLD_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    return std::filesystem::path(x) / "handhold" / "files";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::filesystem::path(h) / ".local" / "share" / "handhold" / "files";
  throw std::runtime_error("no files directory: set HANDHOLD_DATA_DIR or HOME");
}
}  // namespace

std::string filesDirectory() {
  std::filesystem::path dir = chosenDirectory();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot create files directory " + dir.string() + ": " + ec.message());
  auto canonical = std::filesystem::canonical(dir, ec);
  if (ec) throw std::runtime_error("cannot resolve files directory " + dir.string() + ": " + ec.message());
  return canonical.string();
}

void setFilesDirectoryOverride(const std::string& dir) { gOverride = dir; }

}  // namespace hh::files
