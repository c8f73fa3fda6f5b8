// The real binary run headless on a grip level with a frame trace, and what the tests read
// from the trace: string fields, limbs on screen, and the warning before each fall.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/replay.h"
#include "support/temp_dir.h"

namespace handhold::test {

namespace fs = std::filesystem;

// At 60 frames a second the 0.3 s (15 steps) of a breaking grip span at least 17 frames: from
// the frame of its first step over the limit to the frame of the 15th.
constexpr int kBreakingFrames = 17;

// A string field of a trace line ("outcome", "band", "held"), or "" when absent or null.
inline std::string stringField(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":\"";
  size_t at = line.find(k);
  if (at == std::string::npos) return "";
  at += k.size();
  return line.substr(at, line.find('"', at) - at);
}

// A limb's [x, y] in a trace line's "grips".
inline bool limbOnScreen(const std::string& line, const std::string& limb, hh::Vec2& out) {
  size_t grips = line.find("\"grips\":{");
  if (grips == std::string::npos) return false;
  size_t at = line.find("\"" + limb + "\":[", grips);
  if (at == std::string::npos) return false;
  return std::sscanf(line.c_str() + at + limb.size() + 4, "%f,%f", &out.x, &out.y) == 2;
}

struct TraceRun {
  std::vector<std::string> frames;  // one trace line per frame
  std::string last;                 // the closing line
  int status = -1;
};

inline fs::path scratch(const std::string& name) {
  static const TempDir dir("fair");
  return dir / name;
}

inline TraceRun play(int level, const std::string& replay, int frames = 0) {
  const std::string tag =
      fs::path(replay.empty() ? "idle" : replay).stem().string() + "-" + std::to_string(level);
  const fs::path data = scratch("data-" + tag), trace = scratch("trace-" + tag + ".jsonl");
  fs::remove_all(data);
  std::string cmd =
      std::string(HANDHOLD_BINARY_DIR "/handhold --headless --scene GripPlay --level ") +
      std::to_string(level) + " --data-dir " + data.string() + " --trace " + trace.string();
  if (!replay.empty()) cmd += " --replay " + replay;
  if (frames > 0) cmd += " --frames " + std::to_string(frames);
  cmd += " 2>/dev/null";
  TraceRun r;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.last = buf;
    r.status = pclose(p);
  }
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) r.frames.push_back(line);
  fs::remove_all(data);
  fs::remove(trace);
  return r;
}

// A boolean field of a trace line.
inline bool boolField(const std::string& line, const std::string& key) {
  return line.find("\"" + key + "\":true") != std::string::npos;
}

// One fall of a trace: a break shows the breaking cue on its own frame, a dead end does not.
struct Fall {
  size_t frame = 0;
  bool broke = false;
  int cueFrames = 0;  // unbroken frames of the cue up to and with the fall's frame
};

inline std::vector<Fall> fallsOf(const TraceRun& r) {
  std::vector<Fall> out;
  for (size_t i = 1; i < r.frames.size(); ++i) {
    if (stringField(r.frames[i], "outcome") != "fallen" ||
        stringField(r.frames[i - 1], "outcome") == "fallen")
      continue;
    Fall f{i, boolField(r.frames[i], "breaking"), 0};
    for (size_t j = i + 1; j-- > 0 && boolField(r.frames[j], "breaking");) ++f.cueFrames;
    out.push_back(f);
  }
  return out;
}

// Every fall a break caused comes after the cue showed without a gap for 0.3 s. Returns the
// falls.
inline std::vector<Fall> expectWarnedBeforeEveryFall(const TraceRun& r) {
  std::vector<Fall> falls = fallsOf(r);
  for (const Fall& f : falls) {
    if (f.broke) {
      EXPECT_GE(f.cueFrames, kBreakingFrames)
          << "a fall at frame " << f.frame << " with too short a cue";
    }
  }
  return falls;
}

inline std::vector<int> levelsOnDisk() {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator(HANDHOLD_ASSET_DIR "/LevelData")) {
    int n = 0;
    if (std::sscanf(e.path().filename().string().c_str(), "Lv%d.json", &n) == 1) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string writeReplay(const hh::Replay& r, const std::string& name) {
  const fs::path p = scratch(name);
  r.save(p.string());
  return p.string();
}

}  // namespace handhold::test
