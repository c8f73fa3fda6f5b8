// The dynamically typed value the store keeps per key, and the store's error types.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace handhold {

// Anything the store cannot do: file system, cipher, compression, damaged files.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The file system refused to read or write a key file (permissions, an I/O error, a full
// disk): what the file holds is unknown, so it must not be taken as damaged and replaced.
class FileSystemError : public StoreError {
 public:
  using StoreError::StoreError;
};
// A key file's bytes are not a value we can read (truncated, unsupported, damaged), or what
// is at the key's path is not a regular file at all.
class FormatError : public StoreError {
 public:
  using StoreError::StoreError;
};
class CryptoError : public StoreError {
 public:
  using StoreError::StoreError;
};
class CompressionError : public StoreError {
 public:
  using StoreError::StoreError;
};
// A stored value asked for as another type. Kept apart from StoreError: it is a caller's
// mistake, not a damaged store.
class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ValueType { None, Int32, Int64, Bool, Float, Double, String };

class Value {
 public:
  Value() = default;
  Value(int32_t v) : v_(v) {}
  Value(int64_t v) : v_(v) {}
  Value(bool v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(const char* v) : v_(std::string(v)) {}

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool isNone() const { return v_.index() == 0; }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  // Exact type only, as unboxing is: an int32 is not an int64.
  template <class T>
  const T& as() const {
    if (const T* p = std::get_if<T>(&v_)) return *p;
    throw InvalidCastError("Specified cast is not valid: stored " + typeName() + ", asked for " +
                           typeNameOf<T>());
  }

  // "int32", "int64", "bool", "float", "double", "string" or "none".
  std::string typeName() const { return typeNameOf(type()); }
  static std::string typeNameOf(ValueType t);
  // The value alone: shortest round-trip digits for floats, true/false for bools.
  std::string toString() const;

  bool operator==(const Value&) const = default;

 private:
  template <class T>
  static std::string typeNameOf() {
    if constexpr (std::is_same_v<T, int32_t>)
      return typeNameOf(ValueType::Int32);
    else if constexpr (std::is_same_v<T, int64_t>)
      return typeNameOf(ValueType::Int64);
    else if constexpr (std::is_same_v<T, bool>)
      return typeNameOf(ValueType::Bool);
    else if constexpr (std::is_same_v<T, float>)
      return typeNameOf(ValueType::Float);
    else if constexpr (std::is_same_v<T, double>)
      return typeNameOf(ValueType::Double);
    else if constexpr (std::is_same_v<T, std::string>)
      return typeNameOf(ValueType::String);
    else {
      static_assert(sizeof(T) == 0, "not a stored type");
      return {};
    }
  }

  std::variant<std::monostate, int32_t, int64_t, bool, float, double, std::string> v_;
};

namespace detail {
template <class T>
using Decayed = std::remove_cvref_t<std::decay_t<T>>;

// The stored type a C++ type maps to: int32_t, int64_t, bool, float, double, std::string, or
// void when it has none.
template <class T, class D = Decayed<T>>
using StoredTypeOf = std::conditional_t<
    std::is_same_v<D, bool>, bool,
    std::conditional_t<
        std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 4 &&
            !std::is_same_v<D, wchar_t>,
        int32_t,
        std::conditional_t<
            std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 8, int64_t,
            std::conditional_t<
                std::is_same_v<D, float> || std::is_same_v<D, double>, D,
                std::conditional_t<std::is_same_v<D, std::string> ||
                                       std::is_same_v<D, std::string_view> ||
                                       std::is_same_v<D, const char*> || std::is_same_v<D, char*>,
                                   std::string, void>>>>>;

// Converts a stored value to what GetData<T> hands back. Value itself comes back whole.
template <class T>
T valueAs(const Value& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return v;
  } else {
    using S = StoredTypeOf<T>;
    static_assert(
        !std::is_void_v<S> && !std::is_same_v<T, std::string_view> && !std::is_pointer_v<T>,
        "GetData<T>: T must be int32, int64, bool, float, double, std::string or Value");
    return static_cast<T>(v.as<S>());
  }
}
}  // namespace detail

}  // namespace handhold
