/*
 * Makes the jump mode known to the engine by name: its layers, its components with their scene
 * fields, and the hooks through which a jump climb is found and scored. One layer table serves
 * both callers that want the list and worlds that need the names set. Registration changes state
 * shared by the whole process, so it takes effect on the first call only.
 */
#include "jump_play/register.h"

#include "app/best_climbs.h"
#include "app/climb_request.h"
#include "engine/assets/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "jump_play/collision_receiver.h"
#include "jump_play/game_controller.h"
#include "jump_play/jump_run.h"
#include "jump_play/player_controller.h"
#include "jump_play/random_wall.h"
#include "jump_play/rock.h"
#include "jump_play/wall_builder.h"

namespace handhold {

// The table is built on the first call and lives as long as the program, so the returned reference
// stays valid.
const std::vector<hh::NamedLayer>& jumpLayers() {
  static const std::vector<hh::NamedLayer> table{
      {kBodyLayer, "JumpBody"}, {kHandLayer, "JumpHand"}, {kRockLayer, "JumpRock"}};
  return table;
}

void nameJumpLayers(hh::World& world) {
  for (const hh::NamedLayer& layer : jumpLayers()) world.layers().name(layer);
}

void registerJumpPlayComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  // A best from before a physics change is played again as every copy of a run plays.
  JumpBestClimb::setResimulate(&JumpRun::heightOf);
  // Both callbacks ignore the climb they are given: the first answers "Jump" for every one, the
  // second answers with no text.
  ClimbRequest::setPlace(Climb::Mode::Jump,
                         {JumpRun::kScene, [](const Climb&) { return std::string("Jump"); },
                          [](const Climb&) { return std::optional<std::string>(); }});
  hh::registerPhysicsComponents();
  auto& r = hh::ComponentRegistry::instance();
  r.add<Rock>("Rock");
  r.add<CollisionReceiver>("CollisionReceiver");
  // The range ends at 256, well under the 999 cells of width and height that WallBuilder::build
  // accepts.
  r.add<RandomWall>("RandomWall").field("size", &RandomWall::size).range(0, 256);
  // WallBuilder::build throws when its object has no RandomWall, hence the declared need.
  r.add<WallBuilder>("WallBuilder").needs<RandomWall>();
  r.add<PlayerController>("PlayerController")
      .field("centerRB", &PlayerController::centerRB)
      .required()
      .field("rightHandRB", &PlayerController::rightHandRB)
      .required()
      .field("leftHandRB", &PlayerController::leftHandRB)
      .required();
  // bloodCircleTemplate, previewRT and tryAgainButton are not marked required, so code using them
  // must cope with an unset one.
  r.add<GameController>("GameController")
      .field("player", &GameController::player)
      .required()
      .field("mainCamera", &GameController::mainCamera)
      .required()
      .field("fallCamera", &GameController::fallCamera)
      .required()
      .field("directionRT", &GameController::directionRT)
      .required()
      .field("directionImage", &GameController::directionImage)
      .required()
      .field("bloodCircleTemplate", &GameController::bloodCircleTemplate)
      .field("uiFinger", &GameController::uiFinger)
      .required()
      .field("previewRT", &GameController::previewRT)
      .field("tryAgainButton", &GameController::tryAgainButton);
}

}  // namespace handhold
