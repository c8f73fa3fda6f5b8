// The app's private files directory: --data-dir, else $HANDHOLD_DATA_DIR, else
// $XDG_DATA_HOME/handhold/files, else ~/.local/share/handhold/files.
#pragma once

#include <string>

namespace hh::files {

// Canonical absolute path of the files directory, created if missing.
// Throws std::runtime_error when no directory can be determined or made.
std::string filesDirectory();
// Set by --data-dir; an empty text restores the environment lookup.
void setFilesDirectoryOverride(const std::string& dir);

}  // namespace hh::files
