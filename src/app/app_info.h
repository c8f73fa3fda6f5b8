// What the game tells the engine about itself, each written once: its name (the window title,
// the files folder, the first word of its messages, its environment settings' prefix), the screen
// its scenes are laid out for, and the canvas size its UI is laid out in.
#pragma once

namespace handhold {

inline constexpr const char* kAppName = "handhold";
inline constexpr int kDesignWidth = 540, kDesignHeight = 1080;  // pixels, portrait
// The canvas units the game's UI is laid out in (its canvas scalers' reference resolution).
inline constexpr float kCanvasWidth = 1080, kCanvasHeight = 1920;

}  // namespace handhold
