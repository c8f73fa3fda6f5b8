// The jump run as a race: the ghost of the player's best-height run (or of a shared climb)
// beside the player, the run's climb kept with its height when it goes higher than the best,
// and Share once the run is over. When the player asked to watch a shared jump climb, the
// scene shows that run instead, with its height, and offers to race it on the same wall.
#pragma once

#include <memory>
#include <optional>

#include "app/best_climbs.h"
#include "app/climb_link.h"
#include "engine/core/object.h"

namespace hh {
class Text;
}

namespace handhold {

class GameController;
class JumpGhost;
class JumpRecorder;
class JumpRun;

class JumpRace : public hh::Component {
 public:
  enum class Role { None, Play, Race, Watch };
  // Where Share stands once the run is over, canvas units up from the safe area's foot.
  static constexpr float kOverFallBadge = 640;
  static constexpr float kOverTopCard = 1120;

  JumpRace();
  ~JumpRace() override;
  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onUpdate() override;
  void onDestroy() override;
  // "race": the role, whether a ghost runs, the height kept ("millimetres", the run played again)
  // and the best's.
  void addReportFields(hh::ReportFields& fields) const override;

  Role role() const { return role_; }
  JumpGhost* ghost() const { return ghost_.get(); }
  std::optional<long> shownMillimetres() const { return shown_; }
  const std::optional<JumpBestClimb::Best>& best() const { return best_; }
  // Keeps the run now if it has not been kept: leaving, the program's end.
  void finish();

 private:
  void startGhost(const Climb& climb, bool opaque);
  void runEnded();
  void showShare();
  void checkRun(int frames);
  void keepRun(long millimetres);
  void watched();
  void buildButtons();
  void raceWatched();

  Role role_ = Role::None;
  std::optional<Climb> watched_;
  GameController* game_ = nullptr;
  JumpRecorder* clock_ = nullptr;
  std::unique_ptr<JumpGhost> ghost_;
  std::unique_ptr<JumpRun> check_;
  std::optional<Climb> lastClimb_;
  std::optional<long> shown_;
  std::optional<JumpBestClimb::Best> best_;
  bool ended_ = false;
  bool kept_ = false;
  hh::SceneObject* share_ = nullptr;
  hh::SceneObject* watchedCard_ = nullptr;
  hh::Text* watchedLine_ = nullptr;
};

}  // namespace handhold
