#include "app/climb_request.h"

#include <stdexcept>

#include "engine/platform/files.h"

namespace handhold {

namespace {
std::optional<ClimbRequest::Pending> gPending;
}

void ClimbRequest::open(std::string_view link) {
  ClimbLink::Decoded d = ClimbLink::decode(link);
  Pending p;
  if (d.climb)
    p.climb = std::move(d.climb);
  else
    p.refusal = d.message();
  gPending = std::move(p);
}

ClimbRequest::Pending* ClimbRequest::pending() {
  return gPending ? &*gPending : nullptr;
}

void ClimbRequest::clear() {
  gPending.reset();
}

std::string ClimbRequest::linkFromArgument(const std::string& value) {
  if (value.find(ClimbLink::kFragmentKey) != std::string::npos) return value;
  try {
    return hh::files::readText(value, 2 * ClimbLink::kMaxChars + 1,
                               hh::files::Accept::RegularFileOrPipe);
  } catch (const hh::files::FileError& e) {
    throw std::invalid_argument(std::string("cannot read the climb: ") + e.what());
  }
}

}  // namespace handhold
