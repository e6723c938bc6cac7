/*
 * Pieces flow through a queue: Initial takes the six textures, BakeAll or Move adds pieces, and
 * BakeQueue draws them one by one. Each piece carries its own copy of the ring's textures,
 * rectangle and bounds, taken from the members at the moment it is queued, so MoveLevel and those
 * members must be set before queueing. A shift swaps the ring's texture handles with the scratch
 * pair, which both rings share. The piece marked as the end of a ring publishes that ring's bounds
 * and sets its state to 4, which is what Done waits for.
 */
#include "world/terrain/TBRuntime5.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/graphics/GL.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/QualitySettings.h"

namespace ZRender {
namespace {

using engine::Handle;
using engine::RenderTexture;

// Released ring textures waiting for the next runtime. Never destroyed, so a runtime torn down
// with the process can still give its textures back.
std::vector<Handle<RenderTexture>>& FreePool() {
  static auto* pool = new std::vector<Handle<RenderTexture>>();
  return *pool;
}

// Drops handles that have become empty, so the search in GetRT can dereference every entry it
// meets.
void Prune() { std::erase_if(FreePool(), [](const Handle<RenderTexture>& h) { return !h; }); }

// The largest cell in texels: keeps 19 cells within int range (such a ring is refused pixels).
constexpr int32_t kMaxCellPix = 1 << 16;

// Turns a number of cells into a share of the ring's edge, for example 2 cells of 19 give about
// 0.105. The casts come before the division, which would otherwise be an integer division yielding
// 0.
float Fraction(int32_t n) { return static_cast<float>(n) / static_cast<float>(TBRuntime::MaxCell); }

void BindPair(RenderTexture* a, RenderTexture* b) {
  if (!a || !b) return;
  const std::array<engine::RenderBuffer, 2> colors{a->colorBuffer(), b->colorBuffer()};
  engine::Graphics::SetRenderTarget(colors, a->depthBuffer());
}

}  // namespace

TBRuntime5::TBRuntime5() { cellSize = DefaultCellSize; }

TBRuntime5::~TBRuntime5() { ReturnTextures(); }

// Looks for a pooled texture first and clears the others out only on a miss, so a hit leaves
// textures of other sizes waiting. The result leaves the pool, and the caller must keep it in one
// of the six members for ReturnTextures to hand it back. Its pixels are not cleared here, so the
// content counts only after a bake.
RenderTexture* TBRuntime5::GetRT(int32_t index, int32_t size) {
  const engine::GraphicsFormat format = engine::QualitySettings::activeColorSpace == engine::ColorSpace::Linear
                                            ? engine::GraphicsFormat::R8G8B8A8_SRGB
                                            : engine::GraphicsFormat::R8G8B8A8_UNorm;
  Prune();
  auto& pool = FreePool();
  RenderTexture* found = nullptr;
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    RenderTexture* t = it->get();
    if (t->width() == size && t->graphicsFormat() == format) {
      found = t;
      pool.erase(it);
      // The erase invalidates the iterator, so the loop has to stop here.
      break;
    }
  }
  if (!found) {
    // Textures of another size are given back to the device; the same size in the other colour
    // space stays for a later runtime.
    std::erase_if(pool, [&](const Handle<RenderTexture>& h) {
      if (h->width() == size) return false;
      engine::Object::Destroy(h.get());
      return true;
    });
    found = engine::Object::New<RenderTexture>(size, size, 0, format);
  }
  found->setName(std::to_string(index));
  return found;
}

std::size_t TBRuntime5::PooledCount() {
  Prune();
  return FreePool().size();
}

// Nulling each handle after pushing it makes a second call harmless: Dispose followed by the
// destructor does not put the same texture in the pool twice.
void TBRuntime5::ReturnTextures() {
  for (Handle<RenderTexture>* h : {&tmpRT, &tmpRT2, &albedo0, &albedo1, &normal0, &normal1}) {
    if (*h) FreePool().push_back(*h);
    *h = nullptr;
  }
  mrtTex = {};
  mrtRB = {};
}

void TBRuntime5::Initial(int32_t cellPix) {
  // Returning the old textures before asking for new ones lets a repeated call with the same cell
  // size reuse them.
  ReturnTextures();
  TBRuntime::Initial(cellPix);
  if (cellPix < 1 || cellPix > kMaxCellPix) {
    engine::Log::Warning("TBRuntime5: " + std::to_string(cellPix) + " texels per cell, using " +
                         std::to_string(cellPix < 1 ? 1 : kMaxCellPix));
    cellPix = cellPix < 1 ? 1 : kMaxCellPix;
  }
  // The product is formed only after the clamp. With 64 texels per cell the edge is 19 * 64 =
  // 1216; at the upper limit it is 1245184, still within int32_t.
  BakeCellSize = cellPix;
  maxSize = MaxCell * cellPix;
  tmpRT = GetRT(0, maxSize);
  tmpRT2 = GetRT(5, maxSize);
  albedo0 = GetRT(1, maxSize);
  albedo1 = GetRT(2, maxSize);
  normal0 = GetRT(3, maxSize);
  normal1 = GetRT(4, maxSize);
  mrtTex = {albedo0, normal0};
  // Each pair is bound once as a two-target output, so the device has made every target before
  // the first piece or copy uses it.
  RenderTexture* previous = RenderTexture::active();
  BindPair(tmpRT.get(), tmpRT2.get());
  BindPair(albedo1.get(), normal1.get());
  BindPair(albedo0.get(), normal0.get());
  mrtRB = {albedo0->colorBuffer(), normal0->colorBuffer()};
  RenderTexture::setActive(previous);
}

void TBRuntime5::Dispose() {
  ReturnTextures();
  queue.clear();
  bakestate = 0;
  bakestate2 = 0;
  BakeStart = false;
}

// Captures the state of ring MoveLevel by value. In a move it must run after the swap, because
// only then do the ring members name the textures holding the shifted content.
BakeArea TBRuntime5::Template() const {
  BakeArea t;
  t.level = MoveLevel;
  t.minMax = MoveLevel == 0 ? baking0 : baking1;
  t.bakeRect = MoveLevel == 0 ? bakeRect : bakeRect2;
  t.albedo = MoveLevel == 0 ? albedo0 : albedo1;
  t.normal = MoveLevel == 0 ? normal0 : normal1;
  return t;
}

void TBRuntime5::CreatePartX(int32_t part, float sx, float ex, float sz, float ez, bool end) {
  // Guards the division below. Nothing is queued in this case, not even an end marker.
  if (part < 1) return;
  BakeArea piece = Template();
  // Neighbouring pieces share an edge and the last one runs 0.001 past ex. For 3 parts over 0 to 1
  // the step is 0.33367, giving edges at 0, 0.33367, 0.66733 and 1.001.
  const float step = (ex - sx + 0.001f) / static_cast<float>(part);
  float a = sx;
  for (int32_t i = 0; i < part; ++i) {
    const float b = a + step;
    piece.quad = {{a, sz}, {b, sz}, {b, ez}, {a, ez}};
    piece.end = end && i == part - 1;
    queue.push_back(piece);
    a = b;
  }
}

void TBRuntime5::CreatePartZ(int32_t part, float sx, float ex, float sz, float ez, bool end) {
  if (part < 1) return;
  BakeArea piece = Template();
  const float step = (ez - sz + 0.001f) / static_cast<float>(part);
  float s = sz;
  for (int32_t i = 0; i < part; ++i) {
    const float e = s + step;
    piece.quad = {{sx, s}, {ex, s}, {ex, e}, {sx, e}};
    piece.end = end && i == part - 1;
    queue.push_back(piece);
    s = e;
  }
}

void TBRuntime5::QueueRing() {
  CreatePartX(3, 0.0f, 1.0f, 0.0f, 0.333f, false);
  CreatePartX(3, 0.0f, 1.0f, 0.333f, 0.666f, false);
  CreatePartX(3, 0.0f, 1.0f, 0.666f, 1.0f, true);
}

void TBRuntime5::BakeAll() {
  bakestate = 0;
  bakestate2 = 0;
  // The member itself is the loop variable because QueueRing reads it through Template. It leaves
  // the loop as 2, hence the assignment that follows.
  for (MoveLevel = 0; MoveLevel <= 1; ++MoveLevel) QueueRing();
  MoveLevel = 1;
}

bool TBRuntime5::BakeQueue() {
  if (queue.empty()) return false;
  const BakeArea piece = std::move(queue.front());
  queue.pop_front();
  if (bakeMat) {
    bakeMat->SetVectorArray("_LayerArgs", layerArgs);
    bakeMat->SetVector("_BakeST", piece.bakeRect);
  }
  // Bake draws into whatever mrtRB holds, so the piece's targets are installed before it is
  // called.
  mrtTex = {piece.albedo, piece.normal};
  RenderTexture* albedo = piece.albedo.get();
  RenderTexture* normal = piece.normal.get();
  mrtRB = {albedo ? albedo->colorBuffer() : engine::RenderBuffer{},
           normal ? normal->colorBuffer() : engine::RenderBuffer{}};
  if (!bakeMat) {
    if (!loggedNoMaterial_) engine::Log::Error("TBRuntime5: no bake material, pieces are not drawn");
    loggedNoMaterial_ = true;
  } else if (!albedo || !normal) {
    if (!loggedNoTarget_) engine::Log::Error("TBRuntime5: a piece's ring textures are gone, it is not drawn");
    loggedNoTarget_ = true;
  } else {
    Bake(piece.quad);
  }
  // This runs even when the piece could not be drawn, so a missing material or texture does not
  // keep Done from turning true.
  if (piece.end) {
    if (piece.level == 1) {
      bakestate2 = 4;
      baked1 = piece.minMax;
    } else {
      bakestate = 4;
      baked0 = piece.minMax;
    }
  }
  return true;
}

void TBRuntime5::Bake(const Quad& quad) {
  RenderTexture* previous = RenderTexture::active();
  RenderTexture* first = mrtTex[0].get();
  engine::Graphics::SetRenderTarget(mrtRB, first ? first->depthBuffer() : engine::RenderBuffer{});
  engine::GL::PushMatrix();
  engine::GL::LoadOrtho();
  if (bakeMat) bakeMat->SetPass(0);
  engine::GL::Begin(engine::GL::QUADS);
  // LoadOrtho maps the unit square onto the whole target, so each corner serves both as position
  // and as texture coordinate.
  for (const engine::Vector2& p : {quad.point0, quad.point1, quad.point2, quad.point3}) {
    engine::GL::TexCoord2(p.x, p.y);
    engine::GL::Vertex3(p.x, p.y, 0.1f);
  }
  engine::GL::End();
  engine::GL::PopMatrix();
  RenderTexture::setActive(previous);
  engine::Graphics::SetRenderTarget(tmpRT.get());
}

void TBRuntime5::ImmediateBake() {
  // The count is taken once because every call shortens the queue. Testing against the live size
  // would stop 18 pieces after 9.
  const std::size_t pieces = queue.size();
  for (std::size_t i = 0; i < pieces; ++i) BakeQueue();
}

// The level argument selects only which state is reset; the shift and the queued pieces follow
// MoveLevel, so the two must agree. A successful shift leaves the state alone, so a finished ring
// stays done while its strips wait.
bool TBRuntime5::Move(int32_t level, int32_t ix, int32_t iz, int32_t lx, int32_t lz) {
  if (MoveEx(ix, iz, lx, lz)) return true;
  (level == 1 ? bakestate2 : bakestate) = 0;
  QueueRing();
  return false;
}

bool TBRuntime5::MoveEx(int32_t ix, int32_t iz, int32_t lx, int32_t lz) {
  const int32_t dx = ix - lx;
  const int32_t dz = iz - lz;
  const int32_t nx = std::abs(dx);
  const int32_t nz = std::abs(dz);
  if (dx == 0 && dz == 0) return true;
  if (nx > 8 || nz > 8) return false;
  const int32_t C = BakeCellSize;
  const int32_t S = maxSize;
  const int32_t P = BakePart;
  auto swap = [&](int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t tx, int32_t ty) {
    if (MoveLevel == 1) Swap1(sx, sy, w, h, tx, ty);
    else Swap0(sx, sy, w, h, tx, ty);
  };
  // The 0.001 makes a strip reach slightly into the copied content, so no seam is left between
  // them. For nz = 2 and an edge of 1216, the copy ends at row 1088 (0.8947) while the strip
  // starts at 0.8937, about one texel earlier.
  const float s = 0.999f - Fraction(nz);   // start of the strip exposed at +z
  const float e = Fraction(nz) + 0.001f;   // end of the strip exposed at -z
  const float r = 0.999f - Fraction(nx);   // start of the strip exposed at +x
  const float l = Fraction(nx) + 0.001f;   // end of the strip exposed at -x
  if (dx == 0) {
    if (dz > 0) {  // forward
      swap(0, nz * C, S, S - nz * C, 0, 0);
      CreatePartX(P, 0.0f, 1.0f, s, 1.0f, true);
    } else {  // back
      swap(0, 0, S, S - nz * C, 0, nz * C);
      CreatePartX(P, 0.0f, 1.0f, 0.0f, e, true);
    }
  } else if (dz == 0) {
    if (dx > 0) {  // right
      swap(nx * C, 0, S - nx * C, S, 0, 0);
      CreatePartZ(P, r, 1.0f, 0.0f, 1.0f, true);
    } else {  // left
      swap(0, 0, S - nx * C, S, nx * C, 0);
      CreatePartZ(P, 0.0f, l, 0.0f, 1.0f, true);
    }
  } else if (dx > 0) {
    if (dz > 0) {  // right and forward
      // On a diagonal move the first strip spans the full width and takes the corner, and the
      // second covers just the remaining height. Only the second is marked as the end, so the
      // ring's new bounds are published once both are drawn.
      swap(nx * C, nz * C, S - nx * C, S - nz * C, 0, 0);
      CreatePartX(P, 0.0f, 1.0f, s, 1.0f, false);
      CreatePartZ(P, r, 1.0f, 0.0f, s, true);
    } else {  // right and back
      swap(nx * C, 0, S - nx * C, S - nz * C, 0, nz * C);
      CreatePartX(P, 0.0f, 1.0f, 0.0f, e, false);
      CreatePartZ(P, r, 1.0f, e, 1.0f, true);
    }
  } else {
    if (dz > 0) {  // left and forward
      swap(0, nz * C, S - nx * C, S - nz * C, nx * C, 0);
      CreatePartX(P, 0.0f, 1.0f, s, 1.0f, false);
      CreatePartZ(P, 0.0f, l, 0.0f, s, true);
    } else {  // left and back
      swap(0, 0, S - nx * C, S - nz * C, nx * C, nz * C);
      CreatePartX(P, 0.0f, 1.0f, 0.0f, e, false);
      CreatePartZ(P, 0.0f, l, e, 1.0f, true);
    }
  }
  return true;
}

void TBRuntime5::Swap(Handle<RenderTexture>& albedo, Handle<RenderTexture>& normal, const char* albedoName,
                      const char* normalName, int32_t srcx, int32_t srcy, int32_t w, int32_t h, int32_t desx,
                      int32_t desy) {
  RenderTexture* a = albedo.get();
  RenderTexture* n = normal.get();
  RenderTexture* t = tmpRT.get();
  RenderTexture* t2 = tmpRT2.get();
  if (!a || !n || !t || !t2) {
    engine::Log::Error("TBRuntime5: a ring or scratch texture is gone, the ring is not shifted");
    return;
  }
  // The source and destination regions of a shift can overlap within one texture, so the copy goes
  // to the scratch texture and the handles are exchanged instead of copying back.
  engine::Graphics::CopyTexture(*a, 0, 0, srcx, srcy, w, h, *t, 0, 0, desx, desy);
  engine::Graphics::CopyTexture(*n, 0, 0, srcx, srcy, w, h, *t2, 0, 0, desx, desy);
  // Set before the exchange, while tmpRT and tmpRT2 still name the textures that received the copy
  // and are about to become the ring.
  mrtTex = {tmpRT, tmpRT2};
  mrtRB = {t->colorBuffer(), t2->colorBuffer()};
  std::swap(albedo, tmpRT);
  std::swap(normal, tmpRT2);
  t->setName(albedoName);
  t2->setName(normalName);
  a->setName("tmpRT");
  n->setName("tmpRT2");
}

void TBRuntime5::Swap0(int32_t srcx, int32_t srcy, int32_t w, int32_t h, int32_t desx, int32_t desy) {
  Swap(albedo0, normal0, "albedo0", "normal0", srcx, srcy, w, h, desx, desy);
}

void TBRuntime5::Swap1(int32_t srcx, int32_t srcy, int32_t w, int32_t h, int32_t desx, int32_t desy) {
  Swap(albedo1, normal1, "albedo1", "normal1", srcx, srcy, w, h, desx, desy);
}

}  // namespace ZRender
