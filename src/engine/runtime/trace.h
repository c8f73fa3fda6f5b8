// The --trace file: one JSON object per frame, what a level designer, a bug report or a test
// reads to see what a run did frame by frame.
//   {"frame":12,"t":0.2,"scene":"Title","buttons":[{"label":"Climb","screen":[270,600]}],...}
// "t" is scaled seconds, "screen" a button's centre in pixels from the bottom-left corner; the
// scene's components add their own fields (Component::addTraceFields).
#pragma once

#include <cstdio>
#include <string>

namespace hh {

class World;

class TraceWriter {
 public:
  // Opens (and truncates) the file; throws std::runtime_error naming it when it cannot.
  explicit TraceWriter(const std::string& path);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Appends the world's line for the frame it is in. After a failed write it writes no more.
  void writeFrame(World& world);
  // Flushes and closes; false with a one-line message when any write failed.
  bool close(std::string& error);

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string line_;  // reused, so a frame allocates little
  int writeErrno_ = 0;
};

// One frame's trace line, without the newline.
std::string traceLine(World& world);

}  // namespace hh
