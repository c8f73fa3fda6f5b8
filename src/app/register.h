#pragma once

namespace handhold {

// Start-up and title components for scene files.
void registerAppComponents();

}  // namespace handhold
