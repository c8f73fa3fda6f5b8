// Who the app is, as the game tells the engine at start-up (the process's, like the files
// directory): its name names the files folder and the window and starts its messages; in
// capitals it is the prefix of the app's environment settings ("handhold" reads HANDHOLD_LOG).
#pragma once

#include <string>
#include <string_view>

namespace hh::app {

void setName(const std::string& name);
// Empty until the game has given it.
const std::string& name();
// "<NAME>_<suffix>": the environment setting's name, for messages.
std::string settingName(std::string_view suffix);
// The setting's value; null when unset, empty, or the app has no name yet.
const char* setting(std::string_view suffix);

}  // namespace hh::app
