// Polygon cutting. Every operation below is rounded on its own, in the order written:
// this file is built with floating-point contraction off, so that no fused multiply-add
// changes which fan or ear wins a close call.
//
// The best fan and the ear clipping give the triangles of the plain rules (every fan scored
// whole, every round recomputed), but skip work whose outcome is already settled: a fan stops
// being scored once it cannot win, a round recomputes only the two corners next to the ear
// taken, and a corner refused as an ear is first tested again against the corner that lay
// inside it.
#include "convert/cut_polygon.h"

#include <algorithm>
#include <limits>

#include "convert/cut_steps.h"

namespace vantrel {
namespace {

using namespace cutting;

struct BestFan {
  int32 origin = -1;
  double score = -2;
};

// Unit directions from corner d to the others, in face order after d.
struct FanDirections {
  const Vec3* p;
  size_t n;
  size_t d;

  Vec3 operator()(size_t i) const {
    size_t other = d + 1 + i;
    if (other >= n) other -= n;
    return normalize(p[other] - p[d]);
  }
};

// The smallest cosine between the normals of neighbouring triangles of the fan from corner d
// (2 for a fan of fewer than two triangles), or a value not above floor as soon as the fan is
// known to score no more than floor.
double scoreFanAbove(const Vec3* p, size_t n, size_t d, double floor) {
  double h = 2;
  if (n < 4) return h;
  const FanDirections direction{p, n, d};
  Vec3 a = direction(0), b = direction(1);
  Vec3 f = normalize(cross(a, b));
  for (size_t j = 0; j + 3 < n; ++j) {
    a = b;
    b = direction(j + 2);
    const Vec3 g = normalize(cross(a, b));
    const double c = dot(f, g);
    if (h > c) {  // a NaN never lowers the score
      h = c;
      if (h <= floor) return h;
    }
    f = g;
  }
  return h;
}

// normals[j] := the unit normal of triangle j of the fan from corner d, j < n - 2.
void fanNormals(const Vec3* p, size_t n, size_t d, Vec3* normals) {
  const FanDirections direction{p, n, d};
  Vec3 a = direction(0);
  for (size_t j = 0; j + 2 < n; ++j) {
    const Vec3 b = direction(j + 1);
    normals[j] = normalize(cross(a, b));
    a = b;
  }
}

// The corner whose fan is flattest; the first one on equal scores. A later corner must
// score strictly higher, so its fan is dropped as soon as it cannot.
BestFan findBestFan(const Vec3* p, size_t n) {
  BestFan best;
  for (size_t d = 0; d < n; ++d) {
    const double h = scoreFanAbove(p, n, d, best.score);
    if (h > best.score) {
      best.score = h;
      best.origin = static_cast<int32>(d);
    }
    if (best.score >= 2) break;  // no fan scores above 2
  }
  return best;
}

// The corners still to be cut, a ring in face order from first, with per corner c the edge to
// the next corner (unit direction and length) and the turn from the edge before it.
struct EarRing {
  const Vec3* q;
  int32* next;
  int32* previous;  // -1 once the corner is cut off
  Vec3* unitEdge;
  double* edgeLength;
  double* angle;
  double* turning;
  int32 first = 0;

  void updateEdge(int32 c) {
    Vec3 e = q[next[c]] - q[c];
    e.z = 0;
    const double len = length(e);
    edgeLength[c] = len;
    const double inv = 1.0 / len;
    unitEdge[c] = {e.x * inv, e.y * inv, e.z * inv};
  }

  void updateTurning(int32 c) {
    const Vec3& p = unitEdge[previous[c]];
    const Vec3& u = unitEdge[c];
    angle[c] = std::acos(-dot(p, u));
    turning[c] = -(p.x * u.y - p.y * u.x);
  }

  // True when corner x lies in the ear at corner c by the edge projections.
  bool inside(int32 c, int32 x) const {
    const int32 before = previous[c];
    const Vec3 back{-unitEdge[before].x, -unitEdge[before].y, -unitEdge[before].z};
    const Vec3 d = q[x] - q[c];
    const double sigma = dot(d, unitEdge[c]) / edgeLength[c];
    const double tau = dot(d, back) / edgeLength[before];
    return sigma >= 0 && tau >= 0 && tau + sigma <= 1;
  }

  void remove(int32 c) {
    const int32 before = previous[c], after = next[c];
    if (c == first) first = after;
    next[before] = after;
    previous[after] = before;
    previous[c] = -1;
    updateEdge(before);
    updateTurning(before);
    updateTurning(after);
  }
};

// Ear clipping of the projected corners; appends exactly n - 2 triangles.
void clipEars(size_t n, CutBuffers& b, Array<CornerTriangle>& out) {
  b.next.resize(n);
  b.previous.resize(n);
  b.witness.assign(n, -1);
  b.unitEdges.resize(n);
  b.edgeLengths.resize(n);
  b.angles.resize(n);
  b.turning.resize(n);
  EarRing ring{b.projected.data(), b.next.data(), b.previous.data(), b.unitEdges.data(), b.edgeLengths.data(),
               b.angles.data(), b.turning.data()};
  const int32 count = static_cast<int32>(n);
  for (int32 c = 0; c < count; ++c) {
    ring.next[c] = c + 1 < count ? c + 1 : 0;
    ring.previous[c] = c > 0 ? c - 1 : count - 1;
  }
  for (int32 c = 0; c < count; ++c) ring.updateEdge(c);
  for (int32 c = 0; c < count; ++c) ring.updateTurning(c);
  int32* witness = b.witness.data();

  size_t m = n;
  while (m >= 3) {
    // the sums in ring order from the first corner, as their rounding depends on it
    double sumP = 0, sumN = 0;
    int32 cP = 0, cN = 0;
    for (int32 c = ring.first, k = 0; k < static_cast<int32>(m); c = ring.next[c], ++k) {
      const double s = ring.turning[c];
      if (s > 0) {
        sumP = ring.angle[c] + sumP;
        ++cP;
      } else if (s < 0) {
        sumN = ring.angle[c] + sumN;
        ++cN;
      }
    }
    if (cP == 0 || cN == 0) {
      for (int32 c = ring.next[ring.first]; ring.next[c] != ring.first; c = ring.next[c])
        out.push_back({ring.first, c, ring.next[c]});
      return;
    }
    const double sign = orientation(cP, cN, sumP, sumN, m);

    int32 ear = ring.next[ring.first];
    for (int32 c = ring.first, k = 0; k < static_cast<int32>(m); c = ring.next[c], ++k) {
      if (sgn(ring.turning[c]) != sign) continue;
      const int32 before = ring.previous[c], after = ring.next[c];
      bool inside = false;
      if (m > 3) {
        // whether any corner lies inside does not depend on the order they are tried in
        const int32 w = witness[c];
        inside = w >= 0 && ring.previous[w] >= 0 && w != c && w != before && w != after && ring.inside(c, w);
        for (int32 x = ring.next[after]; x != before && !inside; x = ring.next[x]) {
          inside = ring.inside(c, x);
          if (inside) witness[c] = x;
        }
      }
      if (!inside) {
        ear = c;
        break;
      }
    }
    out.push_back({ring.previous[ear], ear, ring.next[ear]});
    ring.remove(ear);
    --m;
  }
}

// The smallest cosine between the normals of clipped triangles that share an edge. Within a
// triangle the corners differ, so two triangles share two corners exactly when they share the
// pair as an edge: the pairs are found by sorting the edges, not by trying every two triangles.
double clippedScore(const Vec3* p, const CornerTriangle* t, size_t count, CutBuffers& b) {
  b.normalsOfTriangles.resize(count);
  Vec3* normals = b.normalsOfTriangles.data();
  Array<std::array<int32, 3>>& owners = b.edgeOwners;
  owners.clear();
  for (size_t i = 0; i < count; ++i) {
    const Vec3& a = p[t[i][0]];
    const Vec3& bb = p[t[i][1]];
    const Vec3& c = p[t[i][2]];
    normals[i] = normalize(cross(bb - a, c - bb));
    for (int k = 0; k < 3; ++k) {
      const int32 x = t[i][static_cast<size_t>(k)], y = t[i][static_cast<size_t>((k + 1) % 3)];
      owners.push_back({std::min(x, y), std::max(x, y), static_cast<int32>(i)});
    }
  }
  std::sort(owners.begin(), owners.end());
  double score = 2;
  for (size_t run = 0; run < owners.size();) {
    size_t end = run + 1;
    while (end < owners.size() && owners[end][0] == owners[run][0] && owners[end][1] == owners[run][1]) ++end;
    for (size_t i = run; i < end; ++i) {
      for (size_t k = i + 1; k < end; ++k) {
        const double c = dot(normals[owners[i][2]], normals[owners[k][2]]);
        if (score > c) score = c;  // a NaN never lowers it
      }
    }
    run = end;
  }
  return score;
}

}  // namespace

bool cornersInRange(std::span<const int32> vertexIndices, size_t vertexCount) {
  for (int32 v : vertexIndices) {
    if (v < 0 || static_cast<size_t>(v) >= vertexCount) return false;
  }
  return true;
}

size_t cutTriangleCount(std::span<const int32> vertexIndices, size_t vertexCount) {
  const size_t n = vertexIndices.size();
  return n < 3 || !cornersInRange(vertexIndices, vertexCount) ? 0 : n - 2;
}

void cutCorners(const Array<Vec3>& vertices, std::span<const int32> vertexIndices, int32 mode,
                CutBuffers& b, Array<CornerTriangle>& out) {
  const size_t n = vertexIndices.size();
  if (cutTriangleCount(vertexIndices, vertices.size()) == 0) return;
  if (n == 3 || mode == kCutSimpleFan || n > kMaxShapedCutCorners) {
    appendFan(n, 0, out);
    return;
  }
  b.positions.resize(n);
  for (size_t i = 0; i < n; ++i) b.positions[i] = vertices[static_cast<size_t>(vertexIndices[i])];
  const Vec3* p = b.positions.data();

  const BestFan best = findBestFan(p, n);
  // only subnormal coordinate differences leave no origin
  const size_t origin = best.origin < 0 ? 0 : static_cast<size_t>(best.origin);
  if (n <= 5 || mode == kCutBestFan) {
    appendFan(n, origin, out);
    return;
  }

  // the plane comes from the fan of the last corner, whichever corner won
  b.normals.resize(n);
  fanNormals(p, n, n - 1, b.normals.data());
  const Vec3 nrm = planeNormal(b.normals.data(), n - 2, n);
  b.projected.resize(n);
  projectCorners(p, n, nrm, b.projected.data());

  const size_t start = out.size();
  clipEars(n, b, out);
  const double clipped = clippedScore(p, out.data() + start, out.size() - start, b);
  if (best.score > clipped) {
    out.resize(start);
    appendFan(n, origin, out);
  }
}

double fanScore(const Array<Vec3>& corners, size_t origin) {
  const size_t n = corners.size();
  if (origin >= n) return 2;
  return scoreFanAbove(corners.data(), n, origin, -std::numeric_limits<double>::infinity());
}

}  // namespace vantrel
