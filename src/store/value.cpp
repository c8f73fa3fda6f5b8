/*
 * Turns a type tag or a held value into text. toString picks its branch at compile time from the
 * alternative held, so only the numeric types reach digits.
 */
#include "store/value.h"

#include <charconv>

namespace handhold {

std::string Value::typeNameOf(ValueType t) {
  switch (t) {
    case ValueType::None:
      return "none";
    case ValueType::Int32:
      return "int32";
    case ValueType::Int64:
      return "int64";
    case ValueType::Bool:
      return "bool";
    case ValueType::Float:
      return "float";
    case ValueType::Double:
      return "double";
    case ValueType::String:
      return "string";
  }
  return "none";
}

namespace {
template <class N>
std::string digits(N n) {
  // The default form of to_chars needs at most 24 characters for a double and 20 for an int64, so
  // the result code goes unchecked. It writes no terminating zero, hence the end pointer.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string Value::toString() const {
  return std::visit(
      [](const auto& x) -> std::string {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>)
          return "none";
        else if constexpr (std::is_same_v<X, bool>)
          return x ? "true" : "false";
        else if constexpr (std::is_same_v<X, std::string>)
          return x;
        else
          return digits(x);
      },
      v_);
}

}  // namespace handhold
