// What the browser build's standard library (libc++ 13) lacks of C++20 and the desktop one has:
// std::bit_cast and the shortest round-trip std::to_chars for float and double. Included into
// every file of the browser build by its compile line; the desktop build never sees it.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace hh::web_libcxx {
// The fewest significant digits that read back as the same value, as the standard's shortest
// form does; "%g" style, which matches it for the numbers the game writes.
template <class F>
std::to_chars_result shortest(char* first, char* last, F value) {
  char buf[40];
  int n = 0;
  for (int digits = 1; digits <= (sizeof(F) == 4 ? 9 : 17); ++digits) {
    n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (n < 0) break;
    F back = sizeof(F) == 4 ? static_cast<F>(std::strtof(buf, nullptr))
                            : static_cast<F>(std::strtod(buf, nullptr));
    if (back == value || value != value) break;
  }
  if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, std::errc()};
}
}  // namespace hh::web_libcxx

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
  return hh::web_libcxx::shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return hh::web_libcxx::shortest(first, last, value);
}
}  // namespace std
#endif
