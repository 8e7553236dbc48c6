// The cutter as it was before faces of many corners were cut in close to linear time: every fan
// scored whole, every ear-clipping round recomputed from the start, every two clipped triangles
// compared. Kept as the oracle that the faster cutter must agree with triangle for triangle.
#include "tests/convert/reference_cutter.h"

#include "convert/cut_steps.h"

namespace vantrel::reference {
namespace {

using namespace cutting;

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
BestFan findBestFan(const Vec3* p, size_t n, Buffers& b) {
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

// Ear clipping of the projected corners; appends exactly n - 2 triangles.
void clipEars(size_t n, Buffers& b, Array<CornerTriangle>& out) {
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
    const double sign = orientation(cP, cN, sumP, sumN, m);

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

void cutCorners(const Array<Vec3>& vertices, const Array<int32>& vertexIndices, int32 mode,
                Buffers& b, Array<CornerTriangle>& out) {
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

}  // namespace vantrel::reference
