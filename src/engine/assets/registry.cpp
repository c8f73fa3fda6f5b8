/*
 * Turns values from a FieldReader into typed component fields and looks up registered component
 * types. Vectors and colours go through readFloats, rotations through the Vec3 overload, and Int3
 * through the int overload and its wholeNumber check. A bad value ends in r.fail, which does not
 * return, so code after a check can rely on it. The error count and the registry are shared by the
 * whole process.
 */
#include "engine/assets/registry.h"

#include <cmath>
#include <limits>

namespace hh {

namespace {
int gAssetErrors = 0;
}  // namespace

AssetError::AssetError(const std::string& message) : std::runtime_error(message) {
  // Copying an exception uses the implicit copy constructor, so an error caught by value still
  // counts once.
  ++gAssetErrors;
}

int assets::errorCount() {
  return gAssetErrors;
}

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry r;
  return r;
}

const ComponentRegistry::Entry* ComponentRegistry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const std::string* ComponentRegistry::nameOf(std::type_index type) const {
  auto it = byType_.find(type);
  // byType_ borrows the entry that byName_ owns, so the returned name lives only as long as that
  // entry.
  return it == byType_.end() ? nullptr : &it->second->name;
}

long long wholeNumber(const FieldReader& r, long long lowest, long long highest) {
  double d = r.number();
  // NaN fails here because it never equals itself; infinity passes and is stopped by the range
  // check.
  if (d != std::floor(d)) r.fail("expected a whole number");
  // Compared as doubles: converting a number past the type's range would be undefined.
  if (!(d >= static_cast<double>(lowest) && d <= static_cast<double>(highest)))
    r.fail("expected a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest));
  return static_cast<long long>(d);
}

namespace {
float toFloat(const FieldReader& r, double d) {
  if (std::abs(d) > std::numeric_limits<float>::max()) r.fail("number too large");
  return static_cast<float>(d);
}
}  // namespace

void readField(const FieldReader& r, double& v) {
  v = r.number();
}
void readField(const FieldReader& r, float& v) {
  v = toFloat(r, r.number());
}
void readField(const FieldReader& r, int& v) {
  v = static_cast<int>(
      wholeNumber(r, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
void readField(const FieldReader& r, bool& v) {
  v = r.boolean();
}
void readField(const FieldReader& r, std::string& v) {
  v = r.string();
}

// Writes through out as an array, so the members after &v.x or &v.r must stay adjacent floats in
// file order.
static void readFloats(const FieldReader& r, float* out, size_t n, size_t minimum) {
  size_t count = r.size();
  if (count < minimum || count > n)
    r.fail("expected an array of " + std::to_string(minimum == n ? n : minimum) +
           (minimum == n ? "" : " to " + std::to_string(n)) + " numbers");
  for (size_t i = 0; i < count; ++i) {
    auto e = r.at(i);
    out[i] = toFloat(*e, e->number());
  }
}

void readField(const FieldReader& r, Vec2& v) {
  readFloats(r, &v.x, 2, 2);
}
void readField(const FieldReader& r, Vec3& v) {
  readFloats(r, &v.x, 3, 3);
}
void readField(const FieldReader& r, Vec4& v) {
  readFloats(r, &v.x, 4, 4);
}
void readField(const FieldReader& r, Color& v) {
  // Set first because a three-number array writes only r, g and b: [1, 0, 0] keeps a = 1.
  v.a = 1;
  readFloats(r, &v.r, 4, 3);
}
void readField(const FieldReader& r, Int3& v) {
  if (r.size() != 3) r.fail("expected an array of 3 whole numbers");
  readField(*r.at(0), v.x);
  readField(*r.at(1), v.y);
  readField(*r.at(2), v.z);
}
void readField(const FieldReader& r, Quat& v) {
  Vec3 e;
  readField(r, e);
  v = Quat::euler(e);
}
void readField(const FieldReader& r, Ref<SceneObject>& v) {
  v = Ref<SceneObject>(r.object());
}

}  // namespace hh
