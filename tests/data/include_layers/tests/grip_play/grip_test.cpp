#include "grip_play/grip.h"
#include "game_registry.h"
#include "jump_play/rock.h"
