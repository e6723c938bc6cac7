/*
 * Keeps two square bake windows around a moving position. A position becomes a centre cell, and
 * from that cell come the window, its texture rectangle and the hold rectangle. JumpPosition
 * places both rings unconditionally, while Follow shifts one ring only after the position has left
 * its hold rectangle. The baking itself is left to virtual calls, made once the ring's window is
 * updated.
 */
#include "world/terrain/TBRuntime.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"

namespace ZRender {
namespace {

// Whole part of worldSize / c, kept within int range.
int32_t CellCount(float size, float c) {
  const double n = std::floor(static_cast<double>(size) / c);
  // The negated test also sends NaN to 0.
  if (!(n > 0.0)) return 0;
  return n >= 1e9 ? 1000000000 : static_cast<int32_t>(n);
}

// The centre cell on one axis: towards zero, then 0 or less to 1 and n or more to n - 1. Values
// outside int range clamp before the conversion.
int32_t CentreCell(float half, float p, float origin, float c, int32_t n) {
  // The terrain is centred on its origin, so adding half the size measures from the minimum edge:
  // size 1024, cell 2 and a position at the origin give cell 256.
  const double f = (static_cast<double>(half) + p - origin) / c;
  int32_t i;
  if (!(f > 0.0)) i = 0;
  else if (f >= static_cast<double>(n)) i = n;
  else i = static_cast<int32_t>(f);
  if (i <= 0) i = 1;
  // Runs second so that the upper limit wins: with n = 1 the line above gives 1 and this one 0.
  if (i >= n) i = n - 1;
  return i;
}

}  // namespace

void TBRuntime::SanitiseSizes() {
  // NaN fails the comparison and infinity the finite check, so both reach the default.
  if (!(cellSize > 0.0f) || !std::isfinite(cellSize)) {
    engine::Log::Warning("TBRuntime: cell size " + std::to_string(cellSize) + " is not positive, using 2");
    cellSize = DefaultCellSize;
  }
  const engine::Vector3 fallback{1024.0f, 256.0f, 1024.0f};
  if (!(worldSize.x > 0.0f) || !std::isfinite(worldSize.x)) worldSize.x = fallback.x;
  if (!(worldSize.z > 0.0f) || !std::isfinite(worldSize.z)) worldSize.z = fallback.z;
}

void TBRuntime::Initial(int32_t) {
  SanitiseSizes();
  // With cells of 2 the rings measure 38 and 152. The border functions return these sizes, so
  // Initial must come before them.
  mapSize = static_cast<float>(MaxCell) * cellSize;
  mapSize2 = static_cast<float>(MaxCell * Level2) * cellSize;
}

bool TBRuntime::Move(int32_t, int32_t, int32_t, int32_t, int32_t) { return false; }

TBRuntime::Ring TBRuntime::RingAt(int32_t level, const engine::Vector3& pos) const {
  const float c = level == 0 ? cellSize : cellSize * static_cast<float>(Level2);
  const int32_t nx = CellCount(worldSize.x, c);
  const int32_t nz = CellCount(worldSize.z, c);
  Ring r;
  r.ix = CentreCell(worldSize.x / 2.0f, pos.x, worldPos.x, c, nx);
  r.iz = CentreCell(worldSize.z / 2.0f, pos.z, worldPos.z, c, nz);
  r.index = r.ix + nx * r.iz;
  const float minX = worldPos.x - worldSize.x / 2.0f;
  const float minZ = worldPos.z - worldSize.z / 2.0f;
  // Nine cells lie on each side of the centre cell. For centre 256 with cells of 2 on a 1024
  // terrain at 0, the window runs from -18 to 20. It is not clamped to the terrain: centre cell 1
  // gives an offset of -16.
  const float ox = c * static_cast<float>(r.ix - HalfCell);
  const float oz = c * static_cast<float>(r.iz - HalfCell);
  const float span = c * static_cast<float>(MaxCell);
  r.window = {minX + ox, minX + ox + span, minZ + oz, minZ + oz + span};
  r.texRect = {ox / worldSize.x, oz / worldSize.z, span / worldSize.x, span / worldSize.z};
  const float below = level == 0 ? 0.5f : 1.0f;
  const float beyond = level == 0 ? 1.0f : 2.0f;
  const float cx = minX + c * static_cast<float>(r.ix);
  const float cz = minZ + c * static_cast<float>(r.iz);
  // The centre cell widened by a margin, larger on the far side: a ring 0 cell from 0 to 2 holds
  // from -0.5 to 3.
  r.hold = {cx - below, cx + c + beyond, cz - below, cz + c + beyond};
  return r;
}

void TBRuntime::JumpPosition(const engine::Vector3& pos) {
  std::ostringstream text;
  text << "QTreeTerrainControl JumpPosition " << pos;
  engine::Log::Info(text.str());
  SanitiseSizes();
  const Ring r0 = RingAt(0, pos);
  lastIndex = r0.index;
  lastX = r0.ix;
  lastZ = r0.iz;
  baking0 = r0.window;
  bakeRect = r0.texRect;
  box = r0.hold;
  baked0.CutRect(r0.window);
  const Ring r1 = RingAt(1, pos);
  lastIndex2 = r1.index;
  lastX2 = r1.ix;
  lastZ2 = r1.iz;
  baking1 = r1.window;
  bakeRect2 = r1.texRect;
  box2 = r1.hold;
  baked1.CutRect(r1.window);
  // Called after both rings are placed, so an override sees two up-to-date windows.
  BakeAll();
}

bool TBRuntime::Follow(int32_t level, const engine::Vector3& pos) {
  SanitiseSizes();
  const Ring r = RingAt(level, pos);
  int32_t& li = level == 0 ? lastIndex : lastIndex2;
  int32_t& lx = level == 0 ? lastX : lastX2;
  int32_t& lz = level == 0 ? lastZ : lastZ2;
  std::array<float, 4>& hold = level == 0 ? box : box2;
  if (r.index == li) return false;
  // Stops a position wavering on a cell edge from shifting the ring each time. With a hold up to
  // 3, x = 2.6 is already in the next cell but changes nothing; 3.1 moves the ring.
  if (pos.x >= hold[0] && pos.x <= hold[1] && pos.z >= hold[2] && pos.z <= hold[3]) return false;
  (level == 0 ? bakeRect : bakeRect2) = r.texRect;
  li = r.index;
  hold = r.hold;
  (level == 0 ? baking0 : baking1) = r.window;
  (level == 0 ? baked0 : baked1).CutRect(r.window);
  MoveLevel = level;
  // Gets the old centre cell along with the new one, so lx and lz may only be overwritten
  // afterwards.
  const bool moved = Move(level, r.ix, r.iz, lx, lz);
  lx = r.ix;
  lz = r.iz;
  // When Move reports false, as the base version does, the bake is requested through ImmediateBake
  // instead.
  if (!moved) ImmediateBake();
  return true;
}

bool TBRuntime::SampleCell2(const engine::Vector3& pos) { return Follow(0, pos); }
bool TBRuntime::SampleCell3(const engine::Vector3& pos) { return Follow(1, pos); }

void TBRuntime::SampleCell(const engine::Vector3& pos) {
  // The rings are tested independently; ring 1 may shift while ring 0 stays.
  SampleCell2(pos);
  SampleCell3(pos);
}

}  // namespace ZRender
