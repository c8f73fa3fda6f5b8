// Ref<T>: a reference that can tell whether its target still exists. Scene objects and
// components hand these out so that a stored reference never dangles after a destroy.
//
// Using an empty or dead Ref through -> or * throws MissingRef in every build, so a callback
// that does so is logged by the world's guard (naming the component) and the game goes on.
// Test with `if (ref)` or get() where the target may be gone.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace hh {

// Base of everything a Ref can point at. The token dies with the object.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() = default;

  std::weak_ptr<const void> lifeToken() const { return life_; }

 private:
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

// A Ref was used that was never set, or whose target has been destroyed.
class MissingRef : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A type's C++ name as written in code, for messages.
std::string readableTypeName(const std::type_info& type);

// Out of line, so each Ref type adds only a call.
[[noreturn]] void throwMissingRef(const std::type_info& target, bool wasSet);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target)
      : ptr_(target), life_(target ? target->lifeToken() : std::weak_ptr<const void>{}) {}
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  // The target, or nullptr when it was never set or has been destroyed.
  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) throwMissingRef(typeid(T), ptr_ != nullptr);
    return p;
  }
  T& operator*() const { return *operator->(); }
  void reset() { *this = Ref(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace hh
