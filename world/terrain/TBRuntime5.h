#pragma once
// The runtime terrain bake: renders the terrain's layered bake material into the two ring
// textures (albedo and mask, drawn at once as two targets), one queued piece at a time. When a
// ring's centre moves by up to 8 cells on each axis, its content is shifted inside the texture by
// a device copy through a scratch pair and only the exposed strips are queued again; a larger
// jump queues the whole ring.
//
// Each runtime owns its six textures from Initial to Dispose (or destruction); released textures
// wait in a process-wide pool and are handed to the next runtime asking for the same size, so two
// live runtimes never bake into each other's rings. Main thread.
#include <array>
#include <cstdint>
#include <deque>

#include "engine/core/Object.h"
#include "engine/graphics/RenderBuffer.h"
#include "engine/graphics/RenderTexture.h"
#include "world/terrain/BakeArea.h"
#include "world/terrain/Quad.h"
#include "world/terrain/TBRuntime.h"

namespace ZRender {

class TBRuntime5 : public TBRuntime {
 public:
  // Pieces per strip of a move.
  static constexpr int32_t BakePart = 2;

  TBRuntime5();
  ~TBRuntime5() override;
  TBRuntime5(const TBRuntime5&) = delete;
  TBRuntime5& operator=(const TBRuntime5&) = delete;

  // The current two-target bake output and its colour buffers.
  std::array<engine::Handle<engine::RenderTexture>, 2> mrtTex;
  std::array<engine::RenderBuffer, 2> mrtRB;
  // Scratch albedo and mask targets of the ring size (the other half of every shift).
  engine::Handle<engine::RenderTexture> tmpRT;
  engine::Handle<engine::RenderTexture> tmpRT2;
  // 0 while ring 0 (bakestate) or ring 1 (bakestate2) is being fully baked, 4 when done.
  int32_t bakestate = 0;
  int32_t bakestate2 = 0;
  // Edge of every ring texture in texels (19 x BakeCellSize) and texels per cell.
  int32_t maxSize = 0;
  int32_t BakeCellSize = 0;
  std::deque<BakeArea> queue;

  bool Done() const override { return bakestate >= 4 && bakestate2 >= 4; }
  // Takes the six ring-size textures (returning any held before) and binds each pair once as a
  // two-target render target; the active target is restored afterwards. A cell of less than 1
  // texel is taken as 1.
  void Initial(int32_t cellPix) override;
  // Bakes as many pieces as were queued when called.
  void ImmediateBake() override;
  // Queues both rings whole: nine pieces each, the last one of a ring marked.
  void BakeAll() override;
  // Bakes the oldest queued piece; false when nothing was queued.
  bool BakeQueue() override;
  // Gives the six textures back to the pool and forgets the queued pieces; the rings are no
  // longer ready.
  void Dispose() override;
  // Shifts ring MoveLevel (true), or queues it whole and answers false (the caller bakes it).
  bool Move(int32_t level, int32_t ix, int32_t iz, int32_t lx, int32_t lz) override;

  // Queues `part` pieces of ring MoveLevel cut along x (CreatePartX) or z (CreatePartZ) over
  // [sx, ex] x [sz, ez] of the unit square; each piece is widened by 0.001 / part so pieces
  // overlap. With `end` the last piece is marked.
  void CreatePartX(int32_t part, float sx, float ex, float sz, float ez, bool end);
  void CreatePartZ(int32_t part, float sx, float ex, float sz, float ez, bool end);
  // Draws one quad into the mrtRB pair with pass 0 of bakeMat, then leaves tmpRT bound.
  void Bake(const Quad& quad);
  // The copy and strips of a move from centre cell (lx, lz) to (ix, iz); false when an axis moved
  // by more than 8 cells (nothing done then).
  bool MoveEx(int32_t ix, int32_t iz, int32_t lx, int32_t lz);
  // Copies a texel region of ring 0 (Swap0) or ring 1 (Swap1) into the scratch pair at
  // (desx, desy), then exchanges the ring and scratch textures and renames them.
  void Swap0(int32_t srcx, int32_t srcy, int32_t w, int32_t h, int32_t desx, int32_t desy);
  void Swap1(int32_t srcx, int32_t srcy, int32_t w, int32_t h, int32_t desx, int32_t desy);

  // A texture for slot `index` ("0" to "5") of `maxSize` square, four 8-bit channels (sRGB when
  // the project's colour space is linear): a pooled one of that size and format when there is
  // one, else a new one. Pooled textures of other sizes are destroyed.
  static engine::RenderTexture* GetRT(int32_t index, int32_t maxSize);
  // Textures waiting in the pool.
  static std::size_t PooledCount();

 private:
  void QueueRing();
  void Swap(engine::Handle<engine::RenderTexture>& albedo, engine::Handle<engine::RenderTexture>& normal,
            const char* albedoName, const char* normalName, int32_t srcx, int32_t srcy, int32_t w, int32_t h,
            int32_t desx, int32_t desy);
  void ReturnTextures();
  BakeArea Template() const;

  bool loggedNoMaterial_ = false;
  bool loggedNoTarget_ = false;
};

}  // namespace ZRender
