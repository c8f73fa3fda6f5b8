/*
 * Counts set-up calls in one process-wide counter and logs each as a verbose line.
 */
#include "engine/platform/publisher_sdk.h"

#include "engine/platform/log.h"

namespace hh::publisher_sdk {
namespace {
int gInits = 0;
}

void init() {
  ++gInits;
  log::verbose("publisher sdk: initialised (offline)");
}

int initCount() {
  return gInits;
}

}  // namespace hh::publisher_sdk
