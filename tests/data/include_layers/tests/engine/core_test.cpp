#include "engine/support/world_fixture.h"
