// Polygon cutting. Every operation below is rounded on its own, in the order written:
// this file is built with floating-point contraction off, so that no fused multiply-add
// changes which fan or ear wins a close call.
#include "convert/cut_polygon.h"

#include <cmath>

namespace vantrel {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

double dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Vec3& a) { return std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z); }

// no zero test: a zero vector gives NaN components, and the rules below rely on that
Vec3 normalize(const Vec3& a) {
  const double r = 1.0 / length(a);
  return {a.x * r, a.y * r, a.z * r};
}

double sgn(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

void appendFan(size_t n, size_t origin, Array<CornerTriangle>& out) {
  size_t b = origin + 1 < n ? origin + 1 : 0;
  for (size_t i = 0; i + 2 < n; ++i) {
    const size_t c = b + 1 < n ? b + 1 : 0;
    out.push_back({static_cast<int32>(origin), static_cast<int32>(b), static_cast<int32>(c)});
    b = c;
  }
}

struct BestFan {
  int32 origin = -1;
  double score = -2;
};

// directions[i] := unit direction from corner d to corner d + 1 + i (mod n), i < n - 1.
void directionsFrom(const Vec3* p, size_t n, size_t d, Vec3* directions) {
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t other = d + 1 + i;
    if (other >= n) other -= n;
    directions[i] = normalize(p[other] - p[d]);
  }
}

// The unit directions between all pairs of corners, each pair normalised once:
// normalize(q - p) equals -normalize(p - q) but for the signs of zero components, and
// no comparison or non-zero result below depends on the sign of a zero.
void fillDirectionTable(const Vec3* p, size_t n, Vec3* table) {
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = a + 1; b < n; ++b) {
      const Vec3 u = normalize(p[b] - p[a]);
      table[a * n + b] = u;
      table[b * n + a] = {-u.x, -u.y, -u.z};
    }
  }
}

// The smallest cosine between neighbouring triangles of the fan whose n - 1 directions
// are given; 2 for a fan of fewer than two triangles. Leaves the fan's normals in normals.
double scoreFan(const Vec3* directions, size_t n, Vec3* normals) {
  for (size_t j = 0; j + 2 < n; ++j) normals[j] = normalize(cross(directions[j], directions[j + 1]));
  double h = 2;
  for (size_t j = 0; j + 3 < n; ++j) {
    const double c = dot(normals[j], normals[j + 1]);
    if (h > c) h = c;  // a NaN never lowers the score
  }
  return h;
}

// Faces up to this many corners take their directions from a table of all pairs.
constexpr size_t kDirectionTableCorners = 32;

// The corner whose fan is flattest; the first one on equal scores. Leaves the fan normals
// of the last corner tried in b.normals.
BestFan findBestFan(const Vec3* p, size_t n, CutBuffers& b) {
  const bool table = n <= kDirectionTableCorners;
  if (table) {
    b.directionTable.resize(n * n);
    fillDirectionTable(p, n, b.directionTable.data());
  }
  Vec3* directions = b.directions.data();
  BestFan best;
  for (size_t d = 0; d < n; ++d) {
    if (table) {
      const Vec3* row = b.directionTable.data() + d * n;
      for (size_t i = 0, other = d + 1; i + 1 < n; ++i, ++other) {
        if (other == n) other = 0;
        directions[i] = row[other];
      }
    } else {
      directionsFrom(p, n, d, directions);
    }
    const double h = scoreFan(directions, n, b.normals.data());
    if (h > best.score) {
      best.score = h;
      best.origin = static_cast<int32>(d);
    }
  }
  return best;
}

// The face's plane normal from the fan normals of the last corner: the sum of all of them,
// each turned to the side of the first candidate that no other normal is perpendicular to.
Vec3 planeNormal(const Vec3* f, size_t count, size_t n) {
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

// Corners in plane coordinates (e1, e2, height along nrm).
void projectCorners(const Vec3* p, size_t n, const Vec3& nrm, Vec3* q) {
  Vec3 e1, e2;
  if (nrm.z == 0) {
    e1 = {0, 0, -1};
    e2 = normalize({-nrm.y, nrm.x, 0});
  } else {
    e1 = normalize({nrm.z, 0, -nrm.x});
    e2 = normalize({-(nrm.x * nrm.y), nrm.z * nrm.z + nrm.x * nrm.x, -(nrm.z * nrm.y)});
  }
  for (size_t i = 0; i < n; ++i) q[i] = {dot(e1, p[i]), dot(e2, p[i]), dot(nrm, p[i])};
}

// Ear clipping of the projected corners; appends exactly n - 2 triangles.
void clipEars(size_t n, CutBuffers& b, Array<CornerTriangle>& out) {
  const Vec3* q = b.projected.data();
  Array<int32>& r = b.remaining;
  r.resize(n);
  for (size_t i = 0; i < n; ++i) r[i] = static_cast<int32>(i);
  b.unitEdges.resize(n);
  b.edgeLengths.resize(n);
  b.turning.resize(n);
  Vec3* u = b.unitEdges.data();
  double* s = b.turning.data();

  size_t m = n;
  while (m >= 3) {
    for (size_t j = 0; j < m; ++j) {
      Vec3 e = q[r[(j + 1) % m]] - q[r[j]];
      e.z = 0;
      const double len = length(e);
      b.edgeLengths[j] = len;
      const double inv = 1.0 / len;
      u[j] = {e.x * inv, e.y * inv, e.z * inv};
    }
    double sumP = 0, sumN = 0;
    int32 cP = 0, cN = 0;
    for (size_t j = 0; j < m; ++j) {
      const Vec3& p = u[(j + m - 1) % m];
      const double a = std::acos(-dot(p, u[j]));
      s[j] = -(p.x * u[j].y - p.y * u[j].x);
      if (s[j] > 0) {
        sumP = a + sumP;
        ++cP;
      } else if (s[j] < 0) {
        sumN = a + sumN;
        ++cN;
      }
    }
    if (cP == 0 || cN == 0) {
      for (size_t i = 1; i + 1 < m; ++i) out.push_back({r[0], r[i], r[i + 1]});
      return;
    }
    const double expected = static_cast<double>(m - 2);
    double sign = 0;
    if (std::round((((cN * kTwoPi) + sumP) - sumN) / kPi) == expected) {
      sign = 1;
    } else if (std::round((((cP * kTwoPi) + sumN) - sumP) / kPi) == expected) {
      sign = -1;
    }

    size_t ear = 1;
    for (size_t j = 0; j < m; ++j) {
      if (sgn(s[j]) != sign) continue;
      const size_t prev = (j + m - 1) % m;
      const Vec3 back{-u[prev].x, -u[prev].y, -u[prev].z};
      bool inside = false;
      for (size_t i = 2; i + 1 < m && !inside; ++i) {
        const Vec3 d = q[r[(j + i) % m]] - q[r[j]];
        const double sigma = dot(d, u[j]) / b.edgeLengths[j];
        const double tau = dot(d, back) / b.edgeLengths[prev];
        inside = sigma >= 0 && tau >= 0 && tau + sigma <= 1;
      }
      if (!inside) {
        ear = j;
        break;
      }
    }
    const size_t prev = (ear + m - 1) % m;
    out.push_back({r[prev], r[ear], r[(ear + 1) % m]});
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(ear));
    --m;
  }
}

// The smallest cosine between the normals of clipped triangles that share an edge,
// or a value below bestFanScore as soon as one is found.
double clippedScore(const Vec3* p, const CornerTriangle* t, size_t count, Vec3* normals,
                    double bestFanScore) {
  for (size_t i = 0; i < count; ++i) {
    const Vec3& a = p[t[i][0]];
    const Vec3& b = p[t[i][1]];
    const Vec3& c = p[t[i][2]];
    normals[i] = normalize(cross(b - a, c - b));
  }
  double score = 2;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = i + 1; k < count; ++k) {
      int shared = 0;
      for (int32 x : t[i])
        for (int32 y : t[k]) shared += x == y;
      if (shared < 2) continue;
      const double c = dot(normals[i], normals[k]);
      if (score > c) score = c;
      if (score < bestFanScore) return score;
    }
  }
  return score;
}

}  // namespace

bool cornersInRange(const Array<int32>& vertexIndices, size_t vertexCount) {
  for (int32 v : vertexIndices) {
    if (v < 0 || static_cast<size_t>(v) >= vertexCount) return false;
  }
  return true;
}

void cutCorners(const Array<Vec3>& vertices, const Array<int32>& vertexIndices, int32 mode,
                CutBuffers& b, Array<CornerTriangle>& out) {
  const size_t n = vertexIndices.size();
  if (n < 3 || !cornersInRange(vertexIndices, vertices.size())) return;
  if (n == 3 || mode == kCutSimpleFan) {
    appendFan(n, 0, out);
    return;
  }
  b.positions.resize(n);
  b.directions.resize(n);
  b.normals.resize(n);
  for (size_t i = 0; i < n; ++i) b.positions[i] = vertices[static_cast<size_t>(vertexIndices[i])];
  const Vec3* p = b.positions.data();

  const BestFan best = findBestFan(p, n, b);
  // only subnormal coordinate differences leave no origin
  const size_t origin = best.origin < 0 ? 0 : static_cast<size_t>(best.origin);
  if (n <= 5 || mode == kCutBestFan) {
    appendFan(n, origin, out);
    return;
  }

  const Vec3 nrm = planeNormal(b.normals.data(), n - 2, n);
  b.projected.resize(n);
  projectCorners(p, n, nrm, b.projected.data());

  const size_t start = out.size();
  clipEars(n, b, out);
  const double clipped = clippedScore(p, out.data() + start, out.size() - start, b.normals.data(), best.score);
  if (best.score > clipped) {
    out.resize(start);
    appendFan(n, origin, out);
  }
}

double fanScore(const Array<Vec3>& corners, size_t origin) {
  const size_t n = corners.size();
  if (origin >= n) return 2;
  Array<Vec3> directions(n), normals(n);
  directionsFrom(corners.data(), n, origin, directions.data());
  return scoreFan(directions.data(), n, normals.data());
}

void cutPolygon(const MqoObject& object, MqoFace& face, int32 mode) {
  CutBuffers buffers;
  Array<CornerTriangle> triangles;
  cutCorners(object.vertices, face.vertexIndices, mode, buffers, triangles);
  face.triangles.clear();
  for (const CornerTriangle& t : triangles) face.triangles.push_back({t[0], t[1], t[2]});
}

void fanTriangulate(MqoFace& face, int32 origin) {
  face.triangles.clear();
  const size_t n = face.vertexIndices.size();
  Array<CornerTriangle> fan;
  appendFan(n, static_cast<size_t>(origin), fan);
  for (const CornerTriangle& t : fan) face.triangles.push_back({t[0], t[1], t[2]});
}

}  // namespace vantrel
