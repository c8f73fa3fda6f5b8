#pragma once

namespace handhold {

// Grip-climbing components for scene and template files.
void registerGripPlayComponents();

}  // namespace handhold
