#include "engine/runtime/replay.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/runtime/presenter.h"

namespace hh {

using Json = nlohmann::json;

namespace {
constexpr double kMaxSeconds = 24 * 3600;
constexpr double kMaxPixels = 1e6;
}  // namespace

Replay Replay::load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open replay file " + file);
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file);
}

Replay Replay::parse(const std::string& text, const std::string& label) {
  auto bad = [&](const std::string& m) { return std::runtime_error("bad replay file " + label + ": " + m); };
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error&) {
    throw bad("not valid JSON");
  }
  if (!doc.is_object()) throw bad("expected an object");
  Replay r;
  if (auto it = doc.find("screen"); it != doc.end()) {
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
        !(*it)[1].is_number_integer() || (*it)[0].get<int>() <= 0 || (*it)[1].get<int>() <= 0)
      throw bad("screen: expected [width, height] in pixels");
    r.screen = std::make_pair((*it)[0].get<int>(), (*it)[1].get<int>());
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
    if (std::abs(x) > kMaxPixels || std::abs(y) > kMaxPixels) throw bad(where + ": position far off any screen");
    p.position = {static_cast<float>(x), static_cast<float>(y)};
    auto down = s.find("down");
    if (down == s.end() || !down->is_boolean()) throw bad(where + ".down: expected true or false");
    p.down = down->get<bool>();
    if (p.t < 0 || p.t < last) throw bad(where + ".t: times must not go backwards");
    last = p.t;
    r.samples.push_back(p);
  }
  return r;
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
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write replay file " + file);
  out << doc.dump(1) << "\n";
  if (!out) throw std::runtime_error("cannot write replay file " + file);
}

void ReplayPlayer::advance(double t, InputFrame& input) {
  // A tiny tolerance: sample times are written rounded, frame times are summed floats.
  while (next_ < replay_.samples.size() && replay_.samples[next_].t <= t + 1e-6) {
    const PointerSample& s = replay_.samples[next_++];
    if (s.down && !input.held) input.pressed = true;
    if (!s.down && input.held) input.released = true;
    input.held = s.down;
    input.position = s.position;
  }
}

}  // namespace hh
