/*
 * Ties the climbing components to the names and fields that scene and template files use for them,
 * and gives the best-climb store its way of replaying a climb. One call does it all, with the
 * engine's physics components and the tutorial mask registered through their own functions. A
 * range or required mark belongs to the field named just before it.
 */
#include "grip_play/register.h"

#include "app/best_climbs.h"
#include "engine/assets/registry.h"
#include "engine/physics/physics.h"
#include "grip_play/clear_effect.h"
#include "grip_play/climb_run.h"
#include "grip_play/game_controller1.h"
#include "grip_play/grip.h"
#include "grip_play/grip_physics.h"
#include "grip_play/level_data.h"
#include "grip_play/level_label.h"
#include "grip_play/panel_reveal.h"
#include "grip_play/tutorial.h"
#include "grip_play/tutorial_mask.h"

namespace handhold {

// The quoted names are what the files carry, so renaming one here means changing the files that
// use it, while a C++ member can be renamed freely.
void registerGripPlayComponents() {
  // A best from before a physics change is played again as every copy of a climb plays.
  BestClimbs::setResimulate([](const Climb& climb) { return ClimbRun::clearTime(climb); });
  hh::registerPhysicsComponents();
  registerTutorialMask();
  auto& r = hh::ComponentRegistry::instance();
  // The range 0 to 3 has one value for each of the four limbs.
  r.add<Grip>("Grip").needs<hh::RigidBody>().field("position", &Grip::position).range(0, 3);
  r.add<Block>("Block")
      .field("defaultMat", &Block::defaultMat)
      .field("gripMat", &Block::gripMat)
      .field("isGoal", &Block::isGoal);
  // The member starts as true, so a level whose file leaves this out moves the progression on when
  // won.
  r.add<LevelData>("LevelData").field("advancesLevels", &LevelData::advancesLevels);
  // The hint text and hints carry no required mark, unlike the mask image, finger and canvas.
  r.add<Tutorial>("Tutorial")
      .field("positions", &Tutorial::positions)
      .range(0, 3)
      .field("maskImage", &Tutorial::maskImage)
      .required()
      .field("finger", &Tutorial::finger)
      .required()
      .field("tutorialCanvas", &Tutorial::tutorialCanvas)
      .required()
      .field("hintText", &Tutorial::hintText)
      .field("hints", &Tutorial::hints);
  // Only the strain line and goal marker may be left out here; a new field that the controller
  // uses without a null test belongs among the required ones.
  r.add<GameController1>("GameController1")
      .field("mainCamera", &GameController1::mainCamera)
      .required()
      .field("playerCenterRB", &GameController1::playerCenterRB)
      .required()
      .field("finger", &GameController1::finger)
      .required()
      .field("fingerImg", &GameController1::fingerImg)
      .required()
      .field("heart", &GameController1::heart)
      .required()
      .field("heartAnimator", &GameController1::heartAnimator)
      .required()
      .field("heartImage", &GameController1::heartImage)
      .required()
      .field("heartOutlineImage", &GameController1::heartOutlineImage)
      .required()
      .field("clearEffect", &GameController1::clearEffect)
      .required()
      .field("uiSuccess", &GameController1::uiSuccess)
      .required()
      .field("uiFail", &GameController1::uiFail)
      .required()
      .field("evTriggerNext", &GameController1::evTriggerNext)
      .required()
      .field("evTriggerRetry", &GameController1::evTriggerRetry)
      .required()
      .field("strainLine", &GameController1::strainLine)
      .field("goalMarker", &GameController1::goalMarker);
  r.add<ClearEffect>("ClearEffect")
      .field("count", &ClearEffect::count)
      .range(0, 1000)
      .field("speed", &ClearEffect::speed)
      .field("gravity", &ClearEffect::gravity)
      .field("lifetime", &ClearEffect::lifetime)
      .field("banner", &ClearEffect::banner)
      .field("bannerDelay", &ClearEffect::bannerDelay)
      .field("colors", &ClearEffect::colors);
  // None of these is required: without a card the panel slides nothing and hides nothing. With the
  // default delay of 1 and slide of 0.45 seconds, the card arrives at 1.45.
  r.add<PanelReveal>("PanelReveal")
      .field("card", &PanelReveal::card)
      .field("delay", &PanelReveal::delay)
      .field("slideSeconds", &PanelReveal::slideSeconds)
      .field("hides", &PanelReveal::hides);
  r.add<LevelLabel>("LevelLabel")
      .field("label", &LevelLabel::label)
      .field("prefix", &LevelLabel::prefix);
  // The lower bound of 1 rules out a count of zero iterations.
  r.add<GripPhysics>("GripPhysics").field("iterations", &GripPhysics::iterations).range(1, 1000);
}

}  // namespace handhold
