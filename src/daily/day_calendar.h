// The calendar of the last 30 days on the day's climb: a small "Days" button at the foot of
// the screen opens a card of the 30 days, today last and the one being played marked; a tap
// plays that day's wall, and a day with a best shows its stars. No future day is ever on it.
#pragma once

#include <cstdint>
#include <functional>

namespace hh {
class World;
class SceneObject;
}  // namespace hh

namespace handhold::daily {

class DayCalendar {
 public:
  static constexpr const char* buttonName = "DaysButton";
  // Builds the button and its (closed) card; `play` runs with the day tapped.
  static void build(hh::World& world, int32_t today, int32_t shown,
                    std::function<void(int32_t)> play);
  // "5 Jan", as the level badge names a day.
  static const char* kTitle;
};

}  // namespace handhold::daily
