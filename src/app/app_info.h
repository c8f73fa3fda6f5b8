// What the game tells the engine about itself, each written once: its name (the window title,
// the files folder, the first word of its messages) and the screen its scenes are laid out for.
#pragma once

namespace handhold {

inline constexpr const char* kAppName = "handhold";
inline constexpr int kDesignWidth = 540, kDesignHeight = 1080;  // pixels, portrait

}  // namespace handhold
