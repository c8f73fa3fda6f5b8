#include <stdexcept>

#include "engine/runtime/presenter.h"

namespace hh {

// Until the renderer lands, a windowed run explains itself instead of crashing.
std::unique_ptr<Presenter> createWindowPresenter(const WindowOptions&) {
  throw std::runtime_error("this build has no window yet; run with --headless");
}

}  // namespace hh
