#include "engine/runtime/trace.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace hh {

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
    buttons.push_back(std::move(f));
  }
  line.setObjects("buttons", buttons);
  // The fixed fields come first and keep their place: a component cannot overwrite them.
  const ReportFields scene = world.traceFields();
  for (const auto& [key, json] : scene.fields())
    if (!line.has(key)) line.setJson(key, json);
  return line.json();
}

TraceWriter::TraceWriter(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot write trace file " + path + ": " + std::strerror(errno));
  // Frames go out in large blocks rather than a write per line.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

TraceWriter::~TraceWriter() {
  if (file_) std::fclose(file_);
}

void TraceWriter::writeFrame(World& world) {
  if (!file_ || writeErrno_) return;
  line_ = traceLine(world);
  line_ += '\n';
  if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) writeErrno_ = errno ? errno : EIO;
}

bool TraceWriter::close(std::string& error) {
  if (!file_) return true;
  if (std::fflush(file_) != 0 && !writeErrno_) writeErrno_ = errno ? errno : EIO;
  if (std::fclose(file_) != 0 && !writeErrno_) writeErrno_ = errno ? errno : EIO;
  file_ = nullptr;
  if (!writeErrno_) return true;
  error = "cannot write trace file " + path_ + ": " + std::strerror(writeErrno_);
  return false;
}

}  // namespace hh
