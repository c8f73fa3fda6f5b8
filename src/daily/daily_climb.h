// The day's climb in play: the scene starts with "Setting up today's climb…" while the route
// finder proves the day's wall, a slice of its work per frame; then builds the grip play scene
// around the proven wall, which plays like any level and advances no level key. A proof is kept
// for the rest of the run, so a retry starts at once. The race on it (ClimbRace) keeps the day's
// best (DayBests), earns stars on the proof's lines and shares links of the day; a link of a
// day opens into that day's wall.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "daily/route_finder.h"
#include "engine/runtime/runtime.h"
#include "grip_play/race_course.h"

namespace handhold::daily {

class DailyClimb : public RaceCourse {
 public:
  static constexpr const char* sceneName = "DailyPlay";
  static constexpr const char* settingUpText = "Setting up today's climb\u2026";
  // Simulated frames of the search per shown frame: the screen stays live meanwhile.
  static constexpr long sliceFrames = 400;

  void onStart() override;
  void onUpdate() override;
  void onDestroy() override;
  void addReportFields(hh::ReportFields& fields) const override;

  // The day being played (today unless --today names another).
  int32_t day() const { return day_; }
  bool ready() const { return built_; }
  // --today YYYY-MM-DD: plays as if that were the player's date.
  static hh::GameSetup::Option todayOption();

  Climb place() const override;
  std::shared_ptr<const hh::Template> wall() const override { return wall_; }
  std::optional<BestClimbs::Best> readBest() override;
  std::optional<BestClimbs::Best> offerBest(long steps, const std::string& code) override;
  std::optional<StarTimes::Lines> starLines() const override;
  std::string watchedLine() const override;

  // The one line that refuses a link of the day: out of the days a link may name.
  static std::optional<std::string> linkRefusal(const Climb& climb);
  static constexpr const char* kTooOldText = "This day's climb is more than 30 days old";
  static constexpr const char* kNotYetText = "This day's climb is not out yet";

 private:
  void build(std::shared_ptr<const Proof> proof);
  std::shared_ptr<const Proof> proof_;
  std::shared_ptr<const hh::Template> wall_;
  int32_t day_ = 0;
  bool built_ = false;
  std::unique_ptr<DaySearch> search_;
  hh::SceneObject* notice_ = nullptr;
  std::chrono::steady_clock::time_point searchStart_;
  double setupMs_ = -1;
};

void registerDailyComponents();

}  // namespace handhold::daily
