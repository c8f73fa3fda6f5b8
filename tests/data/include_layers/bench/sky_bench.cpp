#include "engine/core/world.h"
