/*
 * Keeps one name for the whole process and builds from it the environment variable names under
 * which settings are looked up.
 */
#include "engine/platform/app_identity.h"

#include <cctype>
#include <cstdlib>

namespace hh::app {
namespace {
std::string& stored() {
  static std::string n;
  return n;
}
}  // namespace

void setName(const std::string& name) {
  stored() = name;
}

const std::string& name() {
  return stored();
}

std::string settingName(std::string_view suffix) {
  std::string out;
  // The name "my-app" with the suffix "LOG" gives "MY_APP_LOG"; the suffix is kept as given.
  for (char c : stored())
    out += std::isalnum(static_cast<unsigned char>(c))
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
               : '_';
  out += '_';
  out += suffix;
  return out;
}

const char* setting(std::string_view suffix) {
  // With no name the lookup would be for "_LOG".
  if (stored().empty()) return nullptr;
  const char* value = std::getenv(settingName(suffix).c_str());
  return value && *value ? value : nullptr;
}

}  // namespace hh::app
