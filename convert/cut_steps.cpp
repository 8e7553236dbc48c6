// The steps that the cutters share.
#include "convert/cut_steps.h"

namespace vantrel::cutting {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// b and c step forward round the face, wrapping from n - 1 to 0, for n - 2 triangles: n = 5,
// origin = 3 gives (3, 4, 0), (3, 0, 1), (3, 1, 2); none under 3 corners.
void appendFan(size_t n, size_t origin, Array<CornerTriangle>& out) {
  size_t b = origin + 1 < n ? origin + 1 : 0;
  for (size_t i = 0; i + 2 < n; ++i) {
    const size_t c = b + 1 < n ? b + 1 : 0;
    out.push_back({static_cast<int32>(origin), static_cast<int32>(b), static_cast<int32>(c)});
    b = c;
  }
}

Vec3 planeNormal(const Vec3* f, size_t count, size_t n) {
  // A candidate counts only with fewer than n perpendicular normals; if none has, the zero sum is
  // normalized to NaN.
  size_t bestZeros = n;
  Vec3 bestSum{0, 0, 0};
  for (size_t k = 0; k < count; ++k) {
    Vec3 sum{0, 0, 0};
    size_t zeros = 0;
    for (size_t i = 0; i < count; ++i) {
      const double c = dot(f[i], f[k]);
      const double s = sgn(c);
      sum.x = sum.x + s * f[i].x;
      sum.y = sum.y + s * f[i].y;
      sum.z = sum.z + s * f[i].z;
      if (c == 0) ++zeros;
    }
    if (zeros < bestZeros) {
      bestZeros = zeros;
      bestSum = sum;
      if (bestZeros == 0) break;
    }
  }
  return normalize(bestSum);
}

void projectCorners(const Vec3* p, size_t n, const Vec3& nrm, Vec3* q) {
  Vec3 e1, e2;
  // With z = 0 the general e1 would vanish when x = 0 too; this branch fixes e1 to -z and e2 to
  // the normalized nrm × e1.
  if (nrm.z == 0) {
    e1 = {0, 0, -1};
    e2 = normalize({-nrm.y, nrm.x, 0});
  } else {
    e1 = normalize({nrm.z, 0, -nrm.x});
    e2 = normalize({-(nrm.x * nrm.y), nrm.z * nrm.z + nrm.x * nrm.x, -(nrm.z * nrm.y)});
  }
  for (size_t i = 0; i < n; ++i) q[i] = {dot(e1, p[i]), dot(e2, p[i]), dot(nrm, p[i])};
}

double orientation(int32 cP, int32 cN, double sumP, double sumN, size_t m) {
  const double expected = static_cast<double>(m - 2);
  // Rounding tolerates errors under pi/2: m = 4, cN = 0, sumP = 2pi, sumN = 0 gives 2 = m - 2, so
  // +1; the positive reading wins when both match.
  if (std::round((((cN * kTwoPi) + sumP) - sumN) / kPi) == expected) return 1;
  if (std::round((((cP * kTwoPi) + sumN) - sumP) / kPi) == expected) return -1;
  return 0;
}

}  // namespace vantrel::cutting
