// The component registry: type names to component types and their field tables, so that
// scene and template files can create components. Adding a component type is one call:
//
//   registry.add<Grip>("Grip").field("position", &Grip::position);
//
// Field values come from a FieldReader (one JSON value, wrapped so that JSON stays inside the
// loader). readField overloads convert a value into a field; a record type gets its own
// readField overload next to its declaration. A field the game cannot do without is declared
// required; a number field (or every number inside a vector or list field) can be given a
// range, so that a file cannot ask for a hundred million particles; a component that uses
// another on its own object names it with needs<T>():
//
//   registry.add<Grip>("Grip").field("position", &Grip::position).range(0, 3);
//   registry.add<Controller>("Controller").field("mainCamera", &Controller::mainCamera).required();
//   registry.add<Toggle>("Toggle").needs<EventTrigger>();
#pragma once

#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace hh {

// A scene, template, material or sound file that cannot be loaded; the message names the file
// and the field. Each one made counts as an asset error of the run (assets::errorCount): every
// one is thrown, and whoever catches it only reports it.
class AssetError : public std::runtime_error {
 public:
  explicit AssetError(const std::string& message);
};

namespace assets {
// Asset errors raised in this process so far. The process's, as the asset files and their
// caches are: a bad file is bad for every world that loads it.
int errorCount();
}  // namespace assets

class FieldReader {
 public:
  virtual ~FieldReader() = default;
  virtual bool isNull() const = 0;
  virtual double number() const = 0;
  virtual bool boolean() const = 0;
  virtual std::string string() const = 0;
  virtual size_t size() const = 0;  // of an array
  virtual std::unique_ptr<FieldReader> at(size_t i) const = 0;
  // A member of an object value; nullptr when absent.
  virtual std::unique_ptr<FieldReader> member(const std::string& name) const = 0;
  // The object a reference names (by its id in the same file); nullptr for null.
  virtual SceneObject* object() const = 0;
  [[noreturn]] virtual void fail(const std::string& message) const = 0;
};

void readField(const FieldReader& r, float& v);
void readField(const FieldReader& r, double& v);
void readField(const FieldReader& r, int& v);
void readField(const FieldReader& r, bool& v);
void readField(const FieldReader& r, std::string& v);
void readField(const FieldReader& r, Vec2& v);
void readField(const FieldReader& r, Vec3& v);
void readField(const FieldReader& r, Vec4& v);
void readField(const FieldReader& r, Color& v);
void readField(const FieldReader& r, Int3& v);
void readField(const FieldReader& r, Quat& v);  // Euler angles in degrees
void readField(const FieldReader& r, Ref<SceneObject>& v);

// A whole number that fits the type, or a failure naming the field.
long long wholeNumber(const FieldReader& r, long long lowest, long long highest);

template <class E>
requires std::is_enum_v<E>
void readField(const FieldReader& r, E& v) {
  using U = std::underlying_type_t<E>;
  long long n = wholeNumber(r, std::numeric_limits<U>::min(), std::numeric_limits<U>::max());
  v = static_cast<E>(static_cast<U>(n));
}

// A component reference names the object that carries it.
template <class T>
requires std::derived_from<T, Component>
void readField(const FieldReader& r, Ref<T>& v) {
  SceneObject* o = r.object();
  if (!o) {
    v.reset();
    return;
  }
  T* c = o->getComponent<T>();
  if (!c) r.fail("object '" + o->name() + "' has no component of the referenced type");
  v = Ref<T>(c);
}

template <class T>
void readField(const FieldReader& r, std::vector<T>& v) {
  v.clear();
  size_t n = r.size();
  v.resize(n);
  for (size_t i = 0; i < n; ++i) readField(*r.at(i), v[i]);
}

class ComponentRegistry {
 public:
  struct Range {
    double lowest, highest;
  };
  struct Field {
    std::string name;
    std::function<void(Component&, const FieldReader&)> set;
    bool required = false;       // must be stated, and not null
    std::optional<Range> range;  // of every number in the value
  };
  // A component the object must carry beside this one (reached through getComponent).
  struct Companion {
    std::type_index type;
    std::function<bool(SceneObject&)> present;
  };
  struct Entry {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<Field> fields;
    std::vector<Companion> companions;
    const Field* field(const std::string& n) const {
      for (auto& f : fields)
        if (f.name == n) return &f;
      return nullptr;
    }
  };

  template <class T>
  class Builder {
   public:
    explicit Builder(Entry& e) : e_(e) {}
    template <class M>
    Builder& field(const std::string& name, M T::*member) {
      e_.fields.push_back({name,
                           [member](Component& c, const FieldReader& r) {
                             readField(r, static_cast<T&>(c).*member);
                           },
                           false, std::nullopt});
      return *this;
    }
    // A field set through code: fn(T&, const FieldReader&).
    template <class F>
    Builder& setter(const std::string& name, F fn) {
      e_.fields.push_back({name,
                           [fn](Component& c, const FieldReader& r) { fn(static_cast<T&>(c), r); },
                           false, std::nullopt});
      return *this;
    }
    // The field declared last must be in the file and not null: the component uses it as given.
    Builder& required() {
      last().required = true;
      return *this;
    }
    // The object must also carry a U: the component uses it without looking.
    template <class U>
    requires std::derived_from<U, Component> Builder& needs() {
      e_.companions.push_back(
          {typeid(U), [](SceneObject& o) { return o.getComponent<U>() != nullptr; }});
      return *this;
    }
    // Every number in the field declared last lies from lowest to highest.
    Builder& range(double lowest, double highest) {
      last().range = Range{lowest, highest};
      return *this;
    }

   private:
    Field& last() {
      if (e_.fields.empty())
        throw std::logic_error(e_.name + ": required() or range() before any field");
      return e_.fields.back();
    }
    Entry& e_;
  };

  static ComponentRegistry& instance();

  template <class T>
  requires std::derived_from<T, Component> Builder<T> add(const std::string& name) {
    auto e = std::make_unique<Entry>();
    e->name = name;
    e->type = typeid(T);
    setComponentTypeName(typeid(T), name);
    e->make = [] {
      auto c = std::make_unique<T>();
      Component::noteWorkOf(*c);  // skip the per-frame calls its type does not override
      return c;
    };
    Entry& ref = *e;
    byType_[ref.type] = &ref;
    byName_[name] = std::move(e);
    return Builder<T>(ref);
  }

  const Entry* find(const std::string& name) const;
  const std::string* nameOf(std::type_index type) const;

 private:
  std::unordered_map<std::string, std::unique_ptr<Entry>> byName_;
  std::unordered_map<std::type_index, Entry*> byType_;
};

}  // namespace hh
