/*
 * Renders the world's state as one JSON line per frame and gathers the lines in memory until a
 * block is worth writing. Flushing, appending and closing share file_: a failed write empties it,
 * after which frames are dropped and close only hands back the stored message. Opening is the step
 * that throws.
 */
#include "engine/runtime/trace.h"

#include <stdexcept>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace hh {

namespace {

// [left, bottom, right, top] in screen pixels.
Vec4 corners(const Rect& r) {
  // A rect at (110, 557) of 320 by 86 becomes [110, 557, 430, 643].
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace

std::string traceLine(World& world) {
  ReportFields line;
  line.setInt("frame", world.time().frameCount);
  line.setNumber("t", world.time().time);
  line.setString("scene", world.scenes().activeName());
  std::vector<ReportFields> buttons;
  for (const ui::ButtonView& b : ui::visibleButtons(world)) {
    ReportFields f;
    f.setString("label", b.label);
    f.setVec2("screen", b.screen);
    f.setVec4("rect", corners(b.rect));
    // Written only when true, so a missing field means uncovered.
    if (b.covered) f.setBool("covered", true);
    buttons.push_back(std::move(f));
  }
  line.setObjects("buttons", buttons);
  std::vector<ReportFields> texts;
  for (const ui::TextView& t : ui::drawnTexts(world)) {
    ReportFields f;
    f.setString("text", t.text);
    f.setVec4("rect", corners(t.box));
    if (t.covered) f.setBool("covered", true);
    texts.push_back(std::move(f));
  }
  line.setObjects("texts", texts);
  // The fixed fields come first and keep their place: a component cannot overwrite them.
  const ReportFields scene = world.traceFields();
  for (const auto& [key, json] : scene.fields())
    if (!line.has(key)) line.setJson(key, json);
  return line.json();
}

namespace {
constexpr size_t kBlockBytes = 1 << 16;
}  // namespace

TraceWriter::TraceWriter(const std::string& path) {
  try {
    file_.emplace(path);
  } catch (const files::FileError& e) {
    throw std::runtime_error(std::string("cannot write trace file: ") + e.what());
  }
  // A flush comes once one block is full, so the line that crosses that mark normally fits without
  // regrowing the buffer.
  pending_.reserve(kBlockBytes * 2);
}

void TraceWriter::flush() {
  try {
    file_->write(pending_.data(), pending_.size());
  } catch (const files::FileError& e) {
    error_ = std::string("cannot write trace file: ") + e.what();
    // Without a commit the old file stays, and the empty optional stops later writes.
    file_.reset();
  }
  pending_.clear();
}

void TraceWriter::writeFrame(World& world) {
  if (!file_) return;
  pending_ += traceLine(world);
  pending_ += '\n';
  if (pending_.size() >= kBlockBytes) flush();
}

bool TraceWriter::close(std::string& error) {
  if (file_) flush();
  // Checked again because the flush may just have failed; commit needs every write to have
  // succeeded.
  if (file_) {
    try {
      file_->commit();
    } catch (const files::FileError& e) {
      error_ = std::string("cannot write trace file: ") + e.what();
    }
    file_.reset();
  }
  error = error_;
  return error_.empty();
}

}  // namespace hh
