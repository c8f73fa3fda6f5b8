#pragma once
#include <grip_play/grip.h>
