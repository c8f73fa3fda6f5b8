// The faults a test asks the store's writes to meet (DataSerializer::TestHooks plans them),
// kept out of the store's own state: a normal run plans none, and each check is one call.
#pragma once

#include <string>

namespace handhold::write_faults {

// Throws StoreError, as a full disk would, when the plan fails this write; counts it otherwise.
void beforeRename(const std::string& tmpPath);
bool directorySyncFails();

}  // namespace handhold::write_faults
