/*
 * Stores triangles by id in one shared state and finds the point nearest to a source by testing
 * each triangle whose area is in the mask. There is no spatial index, so a query's cost grows with
 * the number of triangles.
 */
#include "engine/physics/NavMesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

struct Triangle {
  Vector3 a, b, c;
  int32_t area;
};

struct MeshState {
  std::map<int32_t, Triangle> triangles;
  int32_t nextId = 1;
};

MeshState& S() {
  static MeshState state;
  return state;
}

// The point of triangle abc nearest to p (by the regions of the triangle's Voronoi diagram).
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
  // The signs of these dot products tell which corner, edge or face region p falls in. Corners and
  // edges are ruled out before the face is considered.
  const Vector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vector3 bp = p - b;
  const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // Edge ab: the fraction is p's projection along it. With a (0,0,0), b (2,0,0), c (0,0,2) and p
  // (1,1,-1), d1 = 2 and d3 = -2, so the result is halfway, (1,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vector3 cp = p - c;
  const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Over the face, va, vb and vc divided by their sum are the weights of the corners.
  const float sum = va + vb + vc;
  if (sum == 0) return a;  // a degenerate triangle
  return a + ab * (vb / sum) + ac * (vc / sum);
}

}  // namespace

int32_t NavMesh::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, int32_t area) {
  // The area becomes a shift count in SamplePosition, so it must stay within 0 to 31.
  if (area < 0 || area > 31) return -1;
  auto& s = S();
  // Ids rise from 1 and are not reused until Reset, so a removed id cannot come to mean another
  // triangle before then.
  const int32_t id = s.nextId++;
  s.triangles[id] = Triangle{a, b, c, area};
  return id;
}

void NavMesh::RemoveTriangle(int32_t id) { S().triangles.erase(id); }

bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int32_t areaMask) {
  hit = NavMeshHit{};
  if (!std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.z)) return false;
  float best = maxDistance;
  for (const auto& [id, t] : S().triangles) {
    const int32_t bit = static_cast<int32_t>(1u << t.area);
    if ((areaMask & bit) == 0) continue;
    const Vector3 p = ClosestPointOnTriangle(source, t.a, t.b, t.c);
    const float d = Vector3::Distance(source, p);
    // The limit shrinks to the best distance so far. Equality counts, so a point exactly at
    // maxDistance is found, and among equally near triangles the highest id wins, as the map runs
    // in id order.
    if (d <= best) {
      best = d;
      hit = NavMeshHit{p, d, bit, true};
    }
  }
  return hit.hit;
}

void NavMesh::Reset() { S() = MeshState{}; }

}  // namespace engine
