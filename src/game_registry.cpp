#include "game_registry.h"

#include "app/register.h"
#include "grip_play/register.h"
#include "jump_play/register.h"

namespace handhold {

void registerGameComponents() {
  // Each subsystem registers its own scene components; called once per process.
  static bool done = false;
  if (done) return;
  done = true;
  registerAppComponents();
  registerGripPlayComponents();
  registerJumpPlayComponents();
}

const std::vector<std::string>& buildList() {
  static const std::vector<std::string> scenes{"Title", "GripPlay", "JumpPlay"};
  return scenes;
}

}  // namespace handhold
