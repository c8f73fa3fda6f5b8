// The --trace file: one JSON object per frame, what a level designer, a bug report or a test
// reads to see what a run did frame by frame.
//   {"frame":12,"t":0.2,"scene":"Title",
//    "buttons":[{"label":"Climb","screen":[270,600],"rect":[110,557,430,643]}],
//    "texts":[{"text":"handhold","rect":[92,781,448,857]}],...}
// "t" is scaled seconds; "screen" a button's centre and "rect" its bounds [left, bottom, right,
// top], in pixels from the bottom-left corner; "texts" the box each drawn text's lines took (a
// run that draws nothing has none); "covered": true marks what a later canvas takes presses
// over (a panel's shade, a fade). The scene's components add their own fields
// (Component::addTraceFields).
#pragma once

#include <optional>
#include <string>

#include "engine/platform/files.h"

namespace hh {

class World;

class TraceWriter {
 public:
  // Starts the file's replacement (the old one stays until close); throws std::runtime_error
  // naming it when it cannot be written, or is not a regular file.
  explicit TraceWriter(const std::string& path);
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Appends the world's line for the frame it is in. After a failed write it writes no more.
  void writeFrame(World& world);
  // Writes the rest and puts the file in place; false with a one-line message when any write
  // failed (the old file then stays).
  bool close(std::string& error);

 private:
  void flush();

  std::optional<files::ReplacingFile> file_;
  std::string pending_;  // frames go out in large blocks rather than a write per line
  std::string error_;
};

// One frame's trace line, without the newline.
std::string traceLine(World& world);

}  // namespace hh
