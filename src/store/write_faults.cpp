/*
 * Keeps one process-wide plan of write faults, set by the test hooks and consulted by the two
 * write_faults functions; a fault stays planned until a hook changes it.
 */
#include "store/write_faults.h"

#include "store/data_serializer.h"

namespace handhold {
namespace {
struct Plan {
  int writesBeforeFailure = -1;  // -1: none fails
  bool failDirectorySync = false;
};
Plan& plan() {
  static Plan p;
  return p;
}
}  // namespace

void write_faults::beforeRename(const std::string& tmpPath) {
  int& left = plan().writesBeforeFailure;
  // The count stays at 0 once there: after failWritesAfter(2) two calls pass, then each call
  // throws until a hook sets a new count.
  if (left == 0) throw StoreError("write failure injected for a test: " + tmpPath);
  if (left > 0) --left;
}

bool write_faults::directorySyncFails() {
  return plan().failDirectorySync;
}

void DataSerializer::TestHooks::failWrites(bool on) {
  plan().writesBeforeFailure = on ? 0 : -1;
}
void DataSerializer::TestHooks::failWritesAfter(int n) {
  plan().writesBeforeFailure = n < 0 ? 0 : n;
}
void DataSerializer::TestHooks::failDirectorySync(bool on) {
  plan().failDirectorySync = on;
}

}  // namespace handhold
