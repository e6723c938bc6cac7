/*
 * Finds room for small rectangles in a cell grid by testing shifted bit masks. Alloc2 picks the
 * search function for the requested shape and tries it on the blocks in row-major order until one
 * succeeds. That function marks the slot in the block's mask and gives a position inside the
 * block, which Alloc2 turns into a grid position while lowering the free-cell count.
 */
#include "framework/atlas/Space2DTight.h"

#include <algorithm>
#include <climits>

namespace morvane::Framework {
namespace {

// The mask of a w × h slot with its top-left cell at (0, 0).
constexpr uint64_t ShapeMask(int w, int h) {
  // One row's bits are repeated a byte apart: 2 × 2 gives row 0x3 and mask 0x303.
  uint64_t row = (w >= 8 ? uint64_t{0xFF} : ((uint64_t{1} << w) - 1));
  uint64_t mask = 0;
  for (int r = 0; r < h; ++r) mask |= row << (8 * r);
  return mask;
}

// Rows in groups of h, in each group columns in steps of w: the search order of every shape.
template <int W, int H>
bool AllocShape(SpaceState& state, engine::Vector2Int& pos) {
  constexpr uint64_t mask = ShapeMask(W, H);
  if (state.IsFull()) return false;
  // The bounds keep a slot from spilling into the next row or past bit 63. For 2 × 4 the
  // candidates are rows 0 and 4 with columns 0, 2, 4 and 6.
  for (int row = 0; row + H <= 8; row += H) {
    for (int col = 0; col + W <= 8; col += W) {
      const uint64_t at = mask << (8 * row + col);
      if ((state.state & at) == 0) {
        state.state |= at;
        pos = {col, row};
        return true;
      }
    }
  }
  return false;
}

using AllocFn = bool (*)(SpaceState&, engine::Vector2Int&);

AllocFn ForShape(int32_t w, int32_t h) {
  // The key is unique because Alloc2 has already limited h to 8, below 16: 4 × 2 gives 66, 2 × 4
  // gives 36.
  switch (w * 16 + h) {
    case 1 * 16 + 1: return &Space2DTight::AllocX1Y1;
    case 2 * 16 + 1: return &Space2DTight::AllocX2Y1;
    case 4 * 16 + 1: return &Space2DTight::AllocX4Y1;
    case 8 * 16 + 1: return &Space2DTight::AllocX8Y1;
    case 1 * 16 + 2: return &Space2DTight::AllocX1Y2;
    case 1 * 16 + 4: return &Space2DTight::AllocX1Y4;
    case 1 * 16 + 8: return &Space2DTight::AllocX1Y8;
    case 2 * 16 + 2: return &Space2DTight::AllocX2Y2;
    case 4 * 16 + 2: return &Space2DTight::AllocX4Y2;
    case 2 * 16 + 4: return &Space2DTight::AllocX2Y4;
    default: return nullptr;
  }
}

}  // namespace

Space2DTight::Space2DTight(int32_t size) {
  if (size < 0) size = 0;
  // Rounds down: size 20 gives warp 2, so slots come from the first 16 × 16 cells while remain
  // starts at 400.
  warp = size / 8;
  max = warp * warp;
  remain = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(size) * size, INT32_MAX));
  states.assign(static_cast<size_t>(max), SpaceState{});
}

bool Space2DTight::Alloc2(int32_t w, int32_t h, engine::Vector2Int& xy) {
  if (w < 1 || w > 8 || h < 1 || h > 8) return false;
  AllocFn alloc = ForShape(w, h);
  if (!alloc || warp == 0) return false;
  for (int32_t b = 0; b < max; ++b) {
    SpaceState& s = states[static_cast<size_t>(b)];
    if (s.IsFull()) continue;
    engine::Vector2Int in;
    if (alloc(s, in)) {
      remain -= w * h;
      // With warp 4, block 5 and inner position (2, 4) give (8 * 1 + 2, 8 * 1 + 4) = (10, 12).
      xy = {8 * (b % warp) + in.x, 8 * (b / warp) + in.y};
      return true;
    }
  }
  return false;
}

bool Space2DTight::AllocX1Y1(SpaceState& s, engine::Vector2Int& p) { return AllocShape<1, 1>(s, p); }
bool Space2DTight::AllocX2Y1(SpaceState& s, engine::Vector2Int& p) { return AllocShape<2, 1>(s, p); }
bool Space2DTight::AllocX4Y1(SpaceState& s, engine::Vector2Int& p) { return AllocShape<4, 1>(s, p); }
bool Space2DTight::AllocX8Y1(SpaceState& s, engine::Vector2Int& p) { return AllocShape<8, 1>(s, p); }
bool Space2DTight::AllocX1Y2(SpaceState& s, engine::Vector2Int& p) { return AllocShape<1, 2>(s, p); }
bool Space2DTight::AllocX1Y4(SpaceState& s, engine::Vector2Int& p) { return AllocShape<1, 4>(s, p); }
bool Space2DTight::AllocX1Y8(SpaceState& s, engine::Vector2Int& p) { return AllocShape<1, 8>(s, p); }
bool Space2DTight::AllocX2Y2(SpaceState& s, engine::Vector2Int& p) { return AllocShape<2, 2>(s, p); }
bool Space2DTight::AllocX4Y2(SpaceState& s, engine::Vector2Int& p) { return AllocShape<4, 2>(s, p); }
bool Space2DTight::AllocX2Y4(SpaceState& s, engine::Vector2Int& p) { return AllocShape<2, 4>(s, p); }

}  // namespace morvane::Framework
