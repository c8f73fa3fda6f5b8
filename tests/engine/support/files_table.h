// The fixture of the command-line file tables: a case lays out its folder, runs the game on it
// and checks what it printed, how it exited and what is left on disk.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace handhold::test {

namespace fs = std::filesystem;

inline const std::string kLevelOneReplay = HANDHOLD_ASSET_DIR "/replays/lv001-clear.json";

inline std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Temporaries of a write of the file at p still next to it.
inline std::vector<std::string> temporariesOf(const fs::path& p) {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string prefix = p.filename().string() + ".";
  for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

// Two seconds of a pointer moving without a press: each frame is a new sample to record, and
// nothing on any screen is clicked.
inline std::string movingPointer(const std::string& screen = "[540, 1080]",
                                 const std::string& firstX = "10") {
  std::string text = "{\"screen\": " + screen + ", \"samples\": [";
  for (int i = 0; i < 120; ++i) {
    const double t = i / 60.0;
    text += (i ? ", " : "") + std::string("{\"t\": ") + std::to_string(t) +
            ", \"x\": " + (i ? std::to_string(10 + i) : firstX) + ", \"y\": 20, \"down\": false}";
  }
  return text + "]}";
}

struct FileCase {
  const char* what;
  // Lays out the case's directory; returns shell text put before the program (limits, writers).
  std::function<std::string(const fs::path&)> arrange;
  std::function<std::vector<std::string>(const fs::path&)> args;
  int code;
  bool closes;                       // the run gets to its closing line
  std::vector<std::string> printed;  // in the closing line
  std::vector<std::string> errors;   // in standard error
  std::function<void(const fs::path&)> onDisk;
};

inline std::vector<std::string> headless(const std::string& scene, std::vector<std::string> more) {
  std::vector<std::string> args = {"--headless", "--scene", scene};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class FilesTable : public ::testing::Test {
 protected:
  void run(const std::vector<FileCase>& cases, const std::string& environment = "") {
    for (const FileCase& c : cases) {
      SCOPED_TRACE(c.what);
      const fs::path dir = root / std::to_string(&c - cases.data());
      fs::create_directories(dir);
      const std::string prefix = environment + c.arrange(dir);
      std::vector<std::string> args = {"--data-dir", (dir / "data").string()};
      const std::vector<std::string> more = c.args(dir);
      args.insert(args.end(), more.begin(), more.end());
      const CommandResult r = runBinary("handhold", args, {60, prefix, ""});
      EXPECT_EQ(r.code, c.code) << r.err;
      if (c.closes) {
        EXPECT_THAT(r.last, ::testing::StartsWith("{\"scene\":")) << r.err;
      } else {
        EXPECT_EQ(r.out, "") << "stopped before its first frame";
      }
      for (const std::string& p : c.printed) EXPECT_THAT(r.last, ::testing::HasSubstr(p));
      for (const std::string& e : c.errors) EXPECT_THAT(r.err, ::testing::HasSubstr(e));
      if (c.code != 0) {
        // The failure is one line of the program's own; the rest of standard error is its log.
        size_t own = 0;
        for (size_t at = 0; (at = r.err.find("handhold: ", at)) != std::string::npos; ++at)
          own += at == 0 || r.err[at - 1] == '\n';
        EXPECT_EQ(own, 1u) << r.err;
      }
      if (c.onDisk) c.onDisk(dir);
    }
  }
  TempDir temp{"files"};
  const fs::path root = temp.path();
};

inline std::string nothing(const fs::path&) {
  return "";
}

inline void oldRecordingKept(const fs::path& dir) {
  EXPECT_EQ(readText(dir / "rec.json"), "old recording");
  EXPECT_THAT(temporariesOf(dir / "rec.json"), ::testing::IsEmpty());
}

inline bool isFifo(const fs::path& p) {
  return fs::is_fifo(fs::symlink_status(p));
}

}  // namespace handhold::test
