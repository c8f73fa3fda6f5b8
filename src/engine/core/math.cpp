/*
 * Builds and applies rotations as quaternions and transforms as column-major matrices. Euler
 * angles go in through axisAngle products and come back out by reading terms of the equivalent
 * rotation matrix. Most rotation code relies on unit quaternions, so callers normalize after
 * arithmetic that may drift.
 */
#include "engine/core/math.h"

#include <algorithm>

#include "engine/maths/maths.h"

namespace hh {

Quat Quat::axisAngle(Vec3 axis, float degrees) {
  // A zero axis normalizes to zero, which leaves only the cosine in w: not a unit quaternion
  // unless the angle is a multiple of 720 degrees.
  Vec3 a = axis.normalized();
  float h = degrees * kDegToRad * 0.5f;
  float s = maths::sin(h);
  return {a.x * s, a.y * s, a.z * s, maths::cos(h)};
}

Quat Quat::euler(Vec3 d) {
  // Applied to a vector: z first, then x, then y.
  return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

static float wrapDegrees(float a) {
  a = maths::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle such as -0.000001 rounds to exactly 360 after the addition above; this
  // brings it to 0, keeping the range half open.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz.
  float sx = 2.0f * (w * x - y * z);
  // Rounding can push the sine just past 1, where asin gives NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float ex, ey, ez;
  // With x near 90 or -90 degrees, y and z turn about the same axis, so only their combination is
  // known. All of it goes to y, and z is 0.
  if (std::fabs(sx) > 0.99999f) {
    ex = maths::asin(sx);
    ey = maths::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  } else {
    ex = maths::asin(sx);
    ey = maths::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = maths::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  }
  return {wrapDegrees(ex * kRadToDeg), wrapDegrees(ey * kRadToDeg), wrapDegrees(ez * kRadToDeg)};
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  // Too short to hold a direction: the result is the identity.
  if (l < 1e-12f) return {};
  return {x / l, y / l, z / l, w / l};
}

Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 operator*(Quat q, Vec3 v) {
  Vec3 u{q.x, q.y, q.z};
  // Expands q * v * inverse(q) into two cross products; this holds only for a unit q.
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  Mat4 out;
  Vec3 c0 = r * Vec3{s.x, 0, 0}, c1 = r * Vec3{0, s.y, 0}, c2 = r * Vec3{0, 0, s.z};
  float v[16] = {c0.x, c0.y, c0.z, 0, c1.x, c1.y, c1.z, 0, c2.x, c2.y, c2.z, 0, t.x, t.y, t.z, 1};
  std::copy(v, v + 16, out.m);
  return out;
}

Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
  Mat4 out;
  float ty = 1.0f / maths::tan(fovY * kDegToRad * 0.5f);
  std::fill(out.m, out.m + 16, 0.0f);
  out.m[0] = ty / aspect;
  out.m[5] = ty;
  // Maps view depth -n to -1 and -f to 1 after the divide by w = -z. With n = 1 and f = 3 the
  // terms are -2 and -3: z = -3 gives 3 over w = 3, so 1.
  out.m[10] = (f + n) / (n - f);
  out.m[11] = -1;
  out.m[14] = 2 * f * n / (n - f);
  return out;
}

Mat4 Mat4::inverseRigid() const {
  Mat4 out;
  // Transpose the rotation, rotate the negated translation.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out.m[c * 4 + r] = m[r * 4 + c];
  for (int r = 0; r < 3; ++r) {
    // Uses the transposed rotation already in out, so it must follow the loop above. Scale in the
    // matrix would make the result wrong.
    out.m[12 + r] = -(out.m[r] * m[12] + out.m[4 + r] * m[13] + out.m[8 + r] * m[14]);
  }
  out.m[3] = out.m[7] = out.m[11] = 0;
  out.m[15] = 1;
  return out;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
          m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
          m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      // Column c of b goes through a, so the product applies b first and then a.
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + r] * b.m[c * 4 + k];
      out.m[c * 4 + r] = s;
    }
  return out;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
  return {r.x, r.y, r.z};
}

}  // namespace hh
