/*
 * Produces the type names and error texts used in messages, falling back to the raw type name
 * where demangling is unavailable or fails.
 */
#include "engine/core/ref.h"

#include <cstdlib>
#include <string>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace hh {

std::string readableTypeName(const std::type_info& type) {
#if defined(__GNUG__)
  int status = 0;
  // The returned buffer is allocated with malloc, so it is copied and must be released with free.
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
