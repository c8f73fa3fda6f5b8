// The stored replays as the replay tests of both modes name and read them.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace handhold::test {

inline std::string replayPath(const std::string& file) {
  return std::string(HANDHOLD_ASSET_DIR) + "/replays/" + file;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A replay's file name as a test name: "level1-clear.json" -> "level1_clear".
inline std::string replayTestName(const std::string& file) {
  std::string n = file.substr(0, file.find('.'));
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

}  // namespace handhold::test
