/*
 * Ties the names scene files use to the component classes, along with the members a scene may set.
 */
#include "app/register.h"

#include "app/canvas_adjuster.h"
#include "app/level_choice.h"
#include "app/link_card.h"
#include "app/pause_menu.h"
#include "app/safe_area.h"
#include "app/setting_toggle.h"
#include "app/title_menu.h"
#include "engine/assets/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"

namespace handhold {

// Has to run before a scene naming these components is built. The strings are the scene files'
// side of the contract, so renaming one here means changing those files too. In a chain,
// required() applies to the field just before it: label, not setting.
void registerAppComponents() {
  auto& r = hh::ComponentRegistry::instance();
  r.add<CanvasAdjuster>("CanvasAdjuster").needs<hh::CanvasScaler>();
  r.add<PauseMenu>("PauseMenu");
  r.add<SafeArea>("SafeArea");
  r.add<LinkCard>("LinkCard");
  r.add<LevelChoice>("LevelChoice").field("buttonY", &LevelChoice::buttonY);
  r.add<SettingToggle>("SettingToggle")
      .needs<hh::EventTrigger>()
      .field("label", &SettingToggle::label)
      .required()
      .field("setting", &SettingToggle::setting);
  r.add<TitleMenu>("TitleMenu")
      .field("buttonTemplate", &TitleMenu::buttonTemplate)
      .field("firstButtonY", &TitleMenu::firstButtonY)
      .field("buttonSpacing", &TitleMenu::buttonSpacing);
}

}  // namespace handhold
