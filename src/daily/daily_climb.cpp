#include "daily/daily_climb.h"

#include <map>
#include <stdexcept>

#include "app/level_choice.h"
#include "app/ui_build.h"
#include "daily/calendar.h"
#include "engine/assets/loader.h"
#include "engine/assets/registry.h"
#include "engine/core/world.h"

namespace handhold::daily {

namespace {

// Proven days of this run: the same day is the same wall, so it is proven once.
std::map<int32_t, std::shared_ptr<const Proof>>& proven() {
  static std::map<int32_t, std::shared_ptr<const Proof>> days;
  return days;
}

}  // namespace

void DailyClimb::onStart() {
  day_ = today();
  if (auto it = proven().find(day_); it != proven().end()) {
    build(*it->second);
    return;
  }
  search_ = std::make_unique<DaySearch>(day_);
  notice_ = &ui_build::canvas(world(), "SettingUpCanvas", 20);
  ui_build::label(*notice_, "SettingUp", {{0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 160}}, settingUpText,
                  60, ui_build::palette::white);
}

void DailyClimb::onUpdate() {
  if (built_ || !search_) return;
  if (!search_->advance(sliceFrames)) return;
  auto proof = std::make_shared<const Proof>(search_->proof());
  search_.reset();
  proven()[day_] = proof;
  build(*proof);
}

void DailyClimb::build(const Proof& proof) {
  if (notice_) notice_->destroy();
  notice_ = nullptr;
  if (proof.refused) return;
  hh::assets::buildScene(world(), LevelChoice::kPlayScene);
  auto tmpl = hh::assets::parseTemplate(*proof.templateText, templateName(day_));
  hh::assets::instantiate(world(), *tmpl);
  built_ = true;
}

void DailyClimb::addReportFields(hh::ReportFields& fields) const {
  fields.setString("day", dateText(day_));
  fields.setBool("dayReady", built_);
  if (auto it = proven().find(day_); it != proven().end()) {
    fields.setInt("daySubSeed", it->second->wall.subSeed);
    fields.setBool("dayFallback", it->second->fallback);
    fields.setInt("dayProofFrames", static_cast<int32_t>(it->second->framesUsed));
  }
}

hh::GameSetup::Option DailyClimb::todayOption() {
  auto set = [](hh::World&, const std::string& value) {
    const std::optional<int32_t> day = parseDate(value);
    if (!day || !hasWall(*day))
      throw std::invalid_argument("expects a date YYYY-MM-DD from 2024-01-01, got '" + value + "'");
    setTodayOverride(*day);
  };
  return {"--today", "YYYY-MM-DD", "play the day's climb as if this were today's date", set};
}

void registerDailyComponents() {
  hh::ComponentRegistry::instance().add<DailyClimb>("DailyClimb");
}

}  // namespace handhold::daily
