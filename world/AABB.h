#pragma once
// Box of a centre and half sizes: the raw 24-byte record at the head of every node and element
// record of the world blobs (the same layout as the engine's bounds).
#include <cstddef>
#include <type_traits>

#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace ZRender {

struct AABB {
  engine::Vector3 Center;
  engine::Vector3 Extents;

  // The ground rectangle (x and z ranges, both inclusive) holds the point; v.y is a ground z.
  bool Contain(const engine::Vector2& v) const { return Contain(v.x, v.y); }
  template <class V>
    requires requires(const V& p) { p.x; p.y; }
  bool Contain(const V& v) const {
    return Contain(static_cast<float>(v.x), static_cast<float>(v.y));
  }

  engine::Bounds ToBounds() const {
    engine::Bounds b;
    b.center = Center;
    b.extents = Extents;
    return b;
  }

 private:
  bool Contain(float x, float z) const {
    return Center.x - Extents.x <= x && x <= Center.x + Extents.x && Center.z - Extents.z <= z &&
           z <= Center.z + Extents.z;
  }
};

static_assert(sizeof(AABB) == 24 && offsetof(AABB, Center) == 0 && offsetof(AABB, Extents) == 12);
static_assert(sizeof(AABB) == sizeof(engine::Bounds) && std::is_trivially_copyable_v<AABB>);

}  // namespace ZRender
