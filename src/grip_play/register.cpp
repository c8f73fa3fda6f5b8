#include "grip_play/register.h"

#include "engine/assets/registry.h"
#include "engine/physics/physics.h"
#include "grip_play/clear_effect.h"
#include "grip_play/game_controller1.h"
#include "grip_play/grip_physics.h"
#include "grip_play/grip.h"
#include "grip_play/level_data.h"
#include "grip_play/tutorial.h"
#include "grip_play/tutorial_mask.h"

namespace handhold {

void registerGripPlayComponents() {
  hh::registerPhysicsComponents();
  // Scene files name these layers, so they need their names before any file loads.
  GripPhysics::nameLayers();
  registerTutorialMask();
  auto& r = hh::ComponentRegistry::instance();
  r.add<Grip>("Grip").field("position", &Grip::position);
  r.add<Block>("Block")
      .field("defaultMat", &Block::defaultMat)
      .field("gripMat", &Block::gripMat)
      .field("isGoal", &Block::isGoal);
  r.add<LevelData>("LevelData");
  r.add<Tutorial>("Tutorial")
      .field("positions", &Tutorial::positions)
      .field("maskImage", &Tutorial::maskImage)
      .field("finger", &Tutorial::finger)
      .field("tutorialCanvas", &Tutorial::tutorialCanvas);
  r.add<GameController1>("GameController1")
      .field("mainCamera", &GameController1::mainCamera)
      .field("playerCenterRB", &GameController1::playerCenterRB)
      .field("finger", &GameController1::finger)
      .field("fingerImg", &GameController1::fingerImg)
      .field("heart", &GameController1::heart)
      .field("heartAnimator", &GameController1::heartAnimator)
      .field("heartImage", &GameController1::heartImage)
      .field("heartOutlineImage", &GameController1::heartOutlineImage)
      .field("clearEffect", &GameController1::clearEffect)
      .field("uiSuccess", &GameController1::uiSuccess)
      .field("uiFail", &GameController1::uiFail)
      .field("evTriggerNext", &GameController1::evTriggerNext)
      .field("evTriggerRetry", &GameController1::evTriggerRetry);
  r.add<ClearEffect>("ClearEffect")
      .field("count", &ClearEffect::count)
      .field("speed", &ClearEffect::speed)
      .field("gravity", &ClearEffect::gravity)
      .field("lifetime", &ClearEffect::lifetime)
      .field("banner", &ClearEffect::banner)
      .field("colors", &ClearEffect::colors);
  r.add<GripPhysics>("GripPhysics").field("iterations", &GripPhysics::iterations);
}

}  // namespace handhold
