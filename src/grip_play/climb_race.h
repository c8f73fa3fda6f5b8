// The level as a race: the ghost of the player's best (or of a shared climb) beside the
// player, the clear's time, best and stars on the success panel, and Share. When the player
// asked to watch a shared climb, the scene shows that climb instead, with its time, and offers
// to race it. The wall is a grip level's, or a RaceCourse's the scene holds.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/best_climbs.h"
#include "app/climb_link.h"
#include "app/star_row.h"
#include "app/star_times.h"
#include "engine/core/object.h"

namespace hh {
class Text;
class EventTrigger;
}  // namespace hh

namespace handhold {

class ClimbRecorder;
class ClimbRun;
class GameController1;
class Ghost;
class RaceCourse;

class ClimbRace : public hh::Component {
 public:
  enum class Role { None, Play, Race, Watch };

  ClimbRace();
  ~ClimbRace() override;
  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onUpdate() override;
  void onDestroy() override;
  void addReportFields(hh::ReportFields& fields) const override;

  Role role() const { return role_; }
  Ghost* ghost() const { return ghost_.get(); }
  // The time the panel shows, in steps: the clear played again as every copy of it plays.
  std::optional<long> shownSteps() const { return shown_; }
  const std::optional<BestClimbs::Best>& best() const { return best_; }
  // The stars the panel shows, 0 before the end.
  int starsShown() const { return stars_ ? stars_->shown() : 0; }

  // "12.34 s · best 11.02 s".
  static std::string timeLine(long steps, std::optional<long> best);

 private:
  // The course's or the grip level's: where the climbs are made, their bests and stars.
  Climb place() const;
  std::optional<StarTimes::Lines> starLines() const;
  std::optional<BestClimbs::Best> readBest();
  // --ghost FILE's climb when it is of this level or course.
  std::optional<Climb> commandLineGhost() const;
  // A grip climb on a grip level (of any level: a watched one picks it), else the course's.
  bool ofThisWall(const Climb& climb) const;
  void startGhost(const Climb& climb, bool opaque);
  void cleared();
  // The clear's copy plays a few frames per frame of the level; at its end the time is kept.
  void checkClear();
  void keepClear(std::optional<long> again);
  void watched();
  void buildPanelLines();
  void showResult(long steps, std::optional<long> best);
  void hidePlayer();
  void followGhostCamera();

  Role role_ = Role::None;
  RaceCourse* course_ = nullptr;
  int level_ = 0;
  std::optional<Climb> watched_;
  GameController1* game_ = nullptr;
  ClimbRecorder* clock_ = nullptr;
  std::unique_ptr<Ghost> ghost_;
  std::unique_ptr<ClimbRun> check_;
  bool checking_ = false;
  long liveSteps_ = 0;
  std::optional<long> shown_;
  std::optional<BestClimbs::Best> best_;
  std::optional<Climb> lastClimb_;
  bool done_ = false;
  hh::Text* timeText_ = nullptr;
  std::optional<StarRow> stars_;
};

}  // namespace handhold
