#include "engine/core/ref.h"

#include <cstdlib>
#include <string>

// Not in the browser: the demangler is some 13 kB of its download, for error texts only (they
// name the mangled type there).
#if defined(__GNUG__) && !defined(__EMSCRIPTEN__)
#define HH_DEMANGLE 1
#include <cxxabi.h>
#endif

namespace hh {

std::string readableTypeName(const std::type_info& type) {
#ifdef HH_DEMANGLE
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status == 0 && name) {
    std::string out = name;
    std::free(name);
    return out;
  }
  std::free(name);
#endif
  return type.name();
}

void throwMissingRef(const std::type_info& target, bool wasSet) {
  std::string what = "Ref<" + readableTypeName(target) + ">";
  throw MissingRef(what +
                   (wasSet ? " used after its target was destroyed" : " used but never set"));
}

}  // namespace hh
