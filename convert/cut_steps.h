// The arithmetic and the steps of polygon cutting that every cutter shares. Each operation is
// rounded on its own, in the order written; sources including this are built with
// floating-point contraction off.
#pragma once

#include <cmath>

#include "convert/cut_polygon.h"

namespace vantrel::cutting {

inline double dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double length(const Vec3& a) { return std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z); }

// no zero test: a zero vector gives NaN components, and the cutting rules rely on that
inline Vec3 normalize(const Vec3& a) {
  const double r = 1.0 / length(a);
  return {a.x * r, a.y * r, a.z * r};
}

inline double sgn(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// Appends the fan from corner origin of an n-corner face.
void appendFan(size_t n, size_t origin, Array<CornerTriangle>& out);

// The face's plane normal from the fan normals f[0 .. count) of the last corner: the sum of
// all of them, each turned to the side of the first candidate that no other is perpendicular to.
Vec3 planeNormal(const Vec3* f, size_t count, size_t n);

// Corners in plane coordinates (e1, e2, height along nrm).
void projectCorners(const Vec3* p, size_t n, const Vec3& nrm, Vec3* q);

// Which turning sign marks the convex corners of the m remaining ones: +1 when reading the
// positive turns as convex gives the angle sum (m - 2)pi, else -1 when the negative ones do, else 0.
double orientation(int32 cP, int32 cN, double sumP, double sumN, size_t m);

}  // namespace vantrel::cutting
