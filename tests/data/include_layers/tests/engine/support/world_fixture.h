#pragma once
#include "engine/core/world.h"
#include "app/sounds.h"
