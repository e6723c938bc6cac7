/*
 * Skins one mesh by way of the shared bone buffer. Start caches the material, mesh and layer and
 * silences the object's own renderer; LateUpdate then has Write gather the poses and issues the
 * draw itself. The field map links the two bone orders: entry i names the animator bone that feeds
 * mesh bone i. The result of Write is point, the first row in the buffer, and a negative value
 * means that nothing is drawn this frame.
 */
#include "resources/skinning/SkinRender.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MeshFilter.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/skinning/BoneBuffer.h"

namespace morvane::Animation {

void SkinRender::Start() {
  const std::size_t n = map.size();
  // Matrix form only with bind poses; every other combination takes the Shift path.
  if (useMatrix && useBps) {
    if (buf2.size() != n) buf2.assign(n, engine::Matrix4x4{});
  } else if (buf.size() != n) {
    buf.assign(n, {});
  }
  auto* renderer = GetComponent<engine::MeshRenderer>();
  auto* filter = GetComponent<engine::MeshFilter>();
  if (!renderer || !filter) {
    engine::Log::Error("SkinRender on '" + (gameObject() ? gameObject()->name() : std::string()) +
                       "' needs a MeshRenderer and a MeshFilter; it draws nothing");
    // Makes LateUpdate return at once, so the handles left unset here are never used.
    inert_ = true;
    return;
  }
  mr = engine::Handle<engine::MeshRenderer>(renderer);
  mat = engine::Handle<engine::Material>(renderer->material());
  renderer->setEnabled(false);
  renderer->setForceRenderingOff(true);
  mesh = engine::Handle<engine::Mesh>(filter->sharedMesh());
  layer = gameObject()->layer();
}

// Needs a live animator, which LateUpdate checks first. It must run every frame, since rows are
// handed out anew each frame and an old point may belong to another renderer.
void SkinRender::Write() {
  BakedAnimator* animator_ = animator.get();
  const auto& shifts = animator_->shifts;
  const std::size_t n = map.size();
  BoneBuffer* bones = BoneBuffer::Instance();
  if (!useBps) {
    // Without bind poses the animator's poses are copied as they are, even when useMatrix is set.
    bool failed = shifts.empty() || buf.size() < n;
    for (std::size_t i = 0; i < n && i < buf.size(); ++i) {
      const int b = map[i];
      if (b < 0 || static_cast<std::size_t>(b) >= shifts.size()) {
        // A bad index leaves the slot's earlier content in place and the loop goes on, so the
        // remaining bones still get their poses.
        failed = true;
        continue;
      }
      buf[i] = shifts[static_cast<std::size_t>(b)];
    }
    if (failed) engine::Log::Error(animator_->name());
    point = bones->WriteShift2(buf);
    return;
  }
  if (shifts.empty()) {
    if (!loggedNoPose_) engine::Log::Error(animator_->name() + ": no bone pose to skin with");
    loggedNoPose_ = true;
    // Keeps LateUpdate from drawing with rows from an earlier frame.
    point = -1;
    return;
  }
  bool failed = false;
  if (useMatrix) {
    // Start sized the buffer once; this follows a map or mode changed since then.
    if (buf2.size() != n) buf2.assign(n, engine::Matrix4x4{});
    for (std::size_t i = 0; i < n; ++i) {
      const int b = map[i];
      if (b < 0 || static_cast<std::size_t>(b) >= shifts.size() || i >= bpsM.size()) {
        failed = true;
        continue;
      }
      // The bind pose stands on the right, so it is applied to a vertex first and the animated
      // bone pose after it.
      buf2[i] = shifts[static_cast<std::size_t>(b)].GetMatrix() * bpsM[i];
    }
    if (failed) engine::Log::Error(animator_->name());
    point = bones->WriteMatrix2(buf2);
    return;
  }
  if (buf.size() != n) buf.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const int b = map[i];
    if (b < 0 || static_cast<std::size_t>(b) >= shifts.size() || i >= bpsS.size()) {
      failed = true;
      continue;
    }
    buf[i] = shifts[static_cast<std::size_t>(b)];
    buf[i].Mul(bpsS[i]);
  }
  if (failed) engine::Log::Error(animator_->name());
  point = bones->WriteShift2(buf);
}

void SkinRender::LateUpdate() {
  if (inert_) return;
  if (!animator) {
    if (!loggedNoAnimator_)
      engine::Log::Error("SkinRender on '" + gameObject()->name() + "' has no animator; it draws nothing");
    loggedNoAnimator_ = true;
    return;
  }
  Write();
  // No rows this frame, so the draw is skipped; the next frame tries again.
  if (point < 0) return;
  engine::MeshRenderer* renderer = mr.get();
  if (!visable && renderer) {
    renderer->setEnabled(true);  // still forced not to render by itself
    visable = true;
  }
  engine::Matrix4x4 m = transform()->localToWorldMatrix();
  // The row replaces the matrix's last element: a block starting at row 6 gives m33 = 6. Rows
  // below 384 are exact as floats.
  m.m33 = static_cast<float>(point);
  engine::Graphics::DrawMesh(mesh.get(), m, mat.get(), layer, nullptr, 0, nullptr, true);
}

}  // namespace morvane::Animation
