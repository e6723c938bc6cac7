#pragma once
// A cell allocator for runtime atlases: the texture is a grid of cells, the grid is cut into
// blocks of 8 × 8 cells, and each block's occupancy is one 64-bit mask. A request of w × h cells
// always lands inside one block, at a column that is a multiple of w and a row that is a
// multiple of h, so a slot is tested with one mask operation and a full block is skipped with one
// comparison. Cells are only ever marked: an atlas only fills up.
//
// Served shapes: 1, 2, 4 or 8 wide by one row; one column by 2, 4 or 8 rows; 2 × 2, 4 × 2 and
// 2 × 4. Anything else (4 × 4, 2 × 8, 8-wide shapes taller than one row, sizes other than 1, 2,
// 4 and 8) is refused.
#include <cstdint>
#include <vector>

#include "engine/math/VectorInt.h"
#include "framework/atlas/SpaceState.h"

namespace morvane::Framework {

class Space2DTight {
 public:
  // size = cells per side.
  explicit Space2DTight(int32_t size);

  std::vector<SpaceState> states;  // warp × warp blocks, row-major
  int32_t warp = 0;                // blocks per side
  int32_t max = 0;                 // blocks
  int32_t remain = 0;              // free cells (cells outside whole blocks count too)

  int32_t Space() const { return remain; }

  // Finds and marks the first free w × h slot; xy is its cell position. False (nothing changed)
  // for a shape that is not served or when no block has room.
  bool Alloc2(int32_t w, int32_t h, engine::Vector2Int& xy);

  // The search for one shape inside one block: marks the slot and gives its position inside the
  // block. They change the mask only, not `remain`.
  static bool AllocX1Y1(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX2Y1(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX4Y1(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX8Y1(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX1Y2(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX1Y4(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX1Y8(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX2Y2(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX4Y2(SpaceState& state, engine::Vector2Int& pos);
  static bool AllocX2Y4(SpaceState& state, engine::Vector2Int& pos);
};

}  // namespace morvane::Framework
