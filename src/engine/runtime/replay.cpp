#include "engine/runtime/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/assets/json_text.h"
#include "engine/core/pointer.h"
#include "engine/platform/files.h"

namespace hh {

using Json = nlohmann::json;

namespace {
constexpr double kMaxSeconds = 24 * 3600;
constexpr double kMaxPixels = 1e6;
// A focus loss long after the last touch would only ask for a long run in which nothing happens.
constexpr double kMaxFocusAfterSamples = 60;
}  // namespace

Replay Replay::load(const std::string& file) {
  std::string text;
  try {
    // A pipe (--replay <(...)) is welcome, and read once; a device or a directory is not.
    text = files::readText(file, kMaxBytes, files::Accept::RegularFileOrPipe);
  } catch (const files::FileError& e) {
    throw std::runtime_error(std::string("cannot open replay file: ") + e.what());
  }
  // Outside the try, so a parse error keeps its own "bad replay file" wording.
  return parse(text, file);
}

Replay Replay::parse(const std::string& text, const std::string& label) {
  auto bad = [&](const std::string& m) {
    return std::runtime_error("bad replay file " + label + ": " + m);
  };
  std::string error;
  Json doc = json_text::parse<Json>(text, error);
  if (doc.is_discarded()) throw bad(error);
  if (!doc.is_object()) throw bad("expected an object");
  Replay r;
  if (auto it = doc.find("screen"); it != doc.end()) {
    auto side = [&](size_t i) {
      const Json& v = (*it)[i];
      if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > kMaxScreenSide)
        throw bad("screen: expected [width, height], each a whole number of pixels from 1 to " +
                  std::to_string(kMaxScreenSide));
      return static_cast<int>(v.get<int64_t>());
    };
    if (!it->is_array() || it->size() != 2) throw bad("screen: expected [width, height] in pixels");
    r.screen = std::make_pair(side(0), side(1));
  }
  auto samples = doc.find("samples");
  if (samples == doc.end() || !samples->is_array()) throw bad("samples: expected an array");
  double last = 0;
  for (size_t i = 0; i < samples->size(); ++i) {
    const Json& s = (*samples)[i];
    std::string where = "samples[" + std::to_string(i) + "]";
    if (!s.is_object()) throw bad(where + ": expected an object");
    auto num = [&](const char* k) {
      auto it = s.find(k);
      if (it == s.end() || !it->is_number() || !std::isfinite(it->get<double>()))
        throw bad(where + "." + k + ": expected a number");
      return it->get<double>();
    };
    PointerSample p;
    p.t = num("t");
    // Bounds keep a hand-edited file from asking for an endless run or an infinite pointer.
    if (p.t > kMaxSeconds) throw bad(where + ".t: more than a day into the replay");
    double x = num("x"), y = num("y");
    if (std::abs(x) > kMaxPixels || std::abs(y) > kMaxPixels)
      throw bad(where + ": position far off any screen");
    p.position = {static_cast<float>(x), static_cast<float>(y)};
    auto down = s.find("down");
    if (down == s.end() || !down->is_boolean()) throw bad(where + ".down: expected true or false");
    p.down = down->get<bool>();
    if (p.t < 0 || p.t < last) throw bad(where + ".t: times must not go backwards");
    last = p.t;
    r.samples.push_back(p);
  }
  if (auto focus = doc.find("focusLost"); focus != doc.end()) {
    if (!focus->is_array()) throw bad("focusLost: expected an array of times");
    double previous = 0;
    for (size_t i = 0; i < focus->size(); ++i) {
      const Json& t = (*focus)[i];
      std::string where = "focusLost[" + std::to_string(i) + "]";
      if (!t.is_number() || !std::isfinite(t.get<double>()))
        throw bad(where + ": expected a number");
      const double at = t.get<double>();
      if (at > kMaxSeconds) throw bad(where + ": more than a day into the replay");
      if (at < 0 || at < previous) throw bad(where + ": times must not go backwards");
      if (at > last + kMaxFocusAfterSamples)
        throw bad(where + ": more than 60 s after the last sample");
      previous = at;
      r.focusLost.push_back(at);
    }
  }
  return r;
}

double Replay::duration() const {
  // The last entry is the latest only because times ascend. With samples ending at 0.5 and a focus
  // loss at 2.0 the result is 2.0; with both lists empty it is 0.
  double end = samples.empty() ? 0 : samples.back().t;
  if (!focusLost.empty()) end = std::max(end, focusLost.back());
  return end;
}

void Replay::save(const std::string& file) const {
  Json doc;
  if (screen) doc["screen"] = {screen->first, screen->second};
  doc["samples"] = Json::array();
  for (const auto& s : samples)
    doc["samples"].push_back({{"t", std::round(s.t * 1e4) / 1e4},
                              {"x", std::round(s.position.x * 10) / 10},
                              {"y", std::round(s.position.y * 10) / 10},
                              {"down", s.down}});
  if (!focusLost.empty()) {
    doc["focusLost"] = Json::array();
    // Exact: playback pauses on the frame whose start the time is, and a rounded time could
    // fall after it.
    for (double t : focusLost) doc["focusLost"].push_back(t);
  }
  // Written whole to a temporary and renamed into place: a full disk leaves the old file as it
  // was, never a short one.
  const std::string text = doc.dump(1) + "\n";
  try {
    files::writeFileReplacing(file, text.data(), text.size());
  } catch (const files::FileError& e) {
    throw std::runtime_error(std::string("cannot write replay file: ") + e.what());
  }
}

void ReplayPlayer::advance(double frameStart, float frameSeconds, Pointer& pointer) {
  // A tiny tolerance: sample times are written rounded, frame times are summed floats.
  const double frameEnd = frameStart + frameSeconds;
  while (next_ < replay_.samples.size() && replay_.samples[next_].t <= frameEnd + 1e-6) {
    const PointerSample& s = replay_.samples[next_++];
    pointer.addSample(s.position, s.down, s.t);
  }
}

}  // namespace hh

namespace hh {

// Consumes every loss that is due and reports them as one: with 2.0 and 2.01 listed, a call at
// 2.02 returns true and the next returns false.
bool ReplayPlayer::takeFocusLost(double t) {
  bool lost = false;
  while (nextFocus_ < replay_.focusLost.size() && replay_.focusLost[nextFocus_] <= t + 1e-6) {
    ++nextFocus_;
    lost = true;
  }
  return lost;
}

}  // namespace hh
