/*
 * Exercises the bone texture at its edges: running out of rows, overlapping uploads, a destroyed
 * texture and the wrap of request ids. Writers take blocks of three rows for up to 64 bones and
 * get back the first row, Apply sends the texture through TextureUpdater, and the render thread
 * does the upload. The first and the last two tests call the buffer directly; the others run whole
 * player frames with skinned children made by MakeCrowd. Uploaded bytes and counters are read
 * after the render thread is idle, since they change on that thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "resources/animation/BakedAnimator.h"
#include "resources/skinning/BoneTBuffer.h"
#include "resources/skinning/SkinRender.h"
#include "tests/resources/skinning/SkinHarness.h"

using namespace morvane::Animation;
using engine::Vector4;

namespace {

class BoneTextureLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test may have left in the player, buffer and updater, so that rows
    // and upload counts start fresh. The log is reset too because a test below counts its errors.
    morvane::test::SkinHarness::Uninstall();
    engine::Log::Reset();
    harness.Install();
  }
  void TearDown() override {
    morvane::test::SkinHarness::Uninstall();
    engine::Log::Reset();
  }

  // An animator of 64 bones with `count` skinned children of 64 bones each.
  BakedAnimator* MakeCrowd(int count) {
    auto* root = engine::GameObject::Create("crowd");
    // Kept inactive while it is being built, so the components start up with the bone count,
    // meshes, materials and bone maps already in place.
    root->SetActive(false);
    auto* animator = root->AddComponent<BakedAnimator>();
    animator->AniState = 2;
    animator->BoneCount = 64;
    auto* mesh = engine::Object::New<engine::Mesh>("body");
    mesh->setVertices({{-1, -1, -1}, {1, 1, 1}});
    auto* mat = engine::Object::New<engine::Material>(engine::Object::New<engine::Shader>("Test/Skin"));
    for (int i = 0; i < count; ++i) {
      auto* go = engine::GameObject::Create("body" + std::to_string(i));
      go->transform()->SetParent(root->transform());
      go->transform()->setLocalPosition({0, 0, 10});
      go->AddComponent<engine::MeshFilter>()->setSharedMesh(mesh);
      go->AddComponent<engine::MeshRenderer>()->setSharedMaterial(mat);
      auto* skin = go->AddComponent<SkinRender>();
      for (int16_t b = 0; b < 64; ++b) skin->map.push_back(b);
      // Stored in creation order, which the crowd test relies on when it matches draw i with
      // skins[i].
      skins.push_back(skin);
    }
    root->SetActive(true);
    return animator;
  }
  // Looks the instance up on each call, as the buffer can be replaced once its texture is gone.
  static BoneTBuffer* Buffer() { return dynamic_cast<BoneTBuffer*>(BoneBuffer::Instance()); }

  morvane::test::SkinHarness harness;
  std::vector<SkinRender*> skins;
};

// The 384 rows hold 384 / 3 = 128 blocks. A write takes whole blocks however few bones it has, so
// 1, 30 and 64 bones advance the row by 3 each, and 65 bones advance it by 6, from 9 to 15.
TEST_F(BoneTextureLimits, RowsAreHandedOutInBlocksUntilTheTextureIsFull) {
  BoneBuffer* b = BoneBuffer::Instance();
  std::vector<Runtime::Render::Shift> bones(65);
  EXPECT_EQ(b->WriteShift2(std::span(bones).first(1)), 0);
  EXPECT_EQ(b->WriteShift2(std::span(bones).first(30)), 3);
  EXPECT_EQ(b->WriteShift2(std::span(bones).first(64)), 6);
  EXPECT_EQ(b->WriteShift2(bones), 9);  // 65 bones take two blocks
  EXPECT_EQ(b->WriteShift2({}), 15);    // no bones: the current row, no rows used
  b->Reset();
  // 127 blocks fill rows 0 to 380 and leave exactly one block for the matrix write, which shares
  // the same row counter.
  for (int i = 0; i < 127; ++i) ASSERT_EQ(b->WriteShift2(std::span(bones).first(64)), 3 * i);
  std::vector<engine::Matrix4x4> last(64, engine::Matrix4x4::identity);
  EXPECT_EQ(b->WriteMatrix2(last), 381);  // ends exactly at row 384
  // A write that does not fit returns -1, logs an error and leaves nextRow where it was.
  EXPECT_EQ(b->WriteShift2(std::span(bones).first(1)), -1);
  EXPECT_TRUE(engine::Log::Contains("超出缓存大小!"));
  EXPECT_EQ(b->nextRow(), 384);

  // The matrix form stores rows 0 to 2 of each matrix; the Shift form pos, scale, rot.
  b->Reset();
  engine::Matrix4x4 m = engine::Matrix4x4::TRS({1, 2, 3}, engine::Quaternion::identity, {1, 1, 1});
  std::vector<engine::Matrix4x4> one{m};
  b->WriteMatrix2(one);
  Runtime::Render::Shift s{{4, 5, 6}, {0, 0, 0, 1}, {7, 8, 9}};
  std::vector<Runtime::Render::Shift> ones(65, s);
  b->WriteShift2(ones);
  auto px = Buffer()->texture()->GetPixelData<Vector4>();
  // The translation (1, 2, 3) is the last column of the matrix, so it ends up in the w of the
  // three rows, at texels 0, 64 and 128.
  EXPECT_EQ(px[0], Vector4(1, 0, 0, 1));
  EXPECT_EQ(px[64], Vector4(0, 1, 0, 2));
  EXPECT_EQ(px[128], Vector4(0, 0, 1, 3));
  EXPECT_EQ(px[3 * 64 + 5], Vector4(4, 5, 6, 0));  // bone 5 of the Shift write, row 3
  EXPECT_EQ(px[4 * 64 + 5], Vector4(7, 8, 9, 0));
  EXPECT_EQ(px[5 * 64 + 5], Vector4(0, 0, 0, 1));
  EXPECT_EQ(px[6 * 64 + 0], Vector4(4, 5, 6, 0));  // bone 64: second block, column 0
}

TEST_F(BoneTextureLimits, OneFrameHoldsOneHundredTwentyEightRenderersOfSixtyFourBones) {
  // 130 renderers would need 390 rows. The first 128 use up all 384; the last two get -1, are not
  // drawn and log one error each.
  MakeCrowd(130);
  engine::Player::Frame();
  const auto& rec = engine::FrameRecord::Last();
  auto draws = rec.DrawsOfMesh("body");
  ASSERT_EQ(draws.size(), 128u);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i]->matrix().m33, static_cast<float>(3 * i));
    EXPECT_EQ(draws[i]->material.get(), skins[i]->mat.get());
  }
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error).size(), 2u);
  EXPECT_EQ(skins[128]->point, -1);
  EXPECT_EQ(skins[129]->point, -1);
  EXPECT_FALSE(skins[129]->visable);
  EXPECT_TRUE(skins[0]->visable);
  EXPECT_TRUE(skins[0]->mr->enabled());
  EXPECT_TRUE(skins[0]->mr->forceRenderingOff());
  EXPECT_EQ(skins[0]->mat.get(), skins[0]->mr->sharedMaterial());  // the renderer's own copy
  EXPECT_NE(skins[0]->mat.get(), skins[1]->mat.get());

  // A frame in which nobody writes uploads nothing.
  engine::RenderThread::WaitIdle();
  auto image = Buffer()->texture()->uploadedImage();
  const uint64_t uploads = image->uploads();
  // All the writes of the frame share a single upload.
  EXPECT_EQ(uploads, 1u);
  for (SkinRender* s : skins) s->setEnabled(false);
  engine::Player::Frame();
  engine::Player::Frame();
  engine::RenderThread::WaitIdle();
  EXPECT_EQ(image->uploads(), uploads);
  EXPECT_TRUE(engine::FrameRecord::Last().DrawsOfMesh("body").empty());
}

TEST_F(BoneTextureLimits, AnUploadInFlightKeepsItsFramesBytes) {
  BakedAnimator* animator = MakeCrowd(1);
  engine::Player::Frame();  // first frame: set-up and a first upload
  engine::RenderThread::WaitIdle();
  auto image = Buffer()->texture()->uploadedImage();
  // The counter already holds the id that the next request will take, so it has to be read after
  // the first frame and before frame N.
  const uint32_t heldId = TextureUpdater::lastEventId;  // the id of frame N's upload

  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> written{false};
  std::vector<uint8_t> uploadedByN;
  // The hook runs on the render thread and captures locals by reference, so the test must wait for
  // that thread to be idle before it returns. At the end event it copies what frame N actually
  // uploaded.
  engine::RenderThread::SetEventHookForTests([&](int event, uint32_t id) {
    if (id != heldId) return;
    if (event == engine::kTextureUpdateBeginV2) {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
    } else if (event == engine::kTextureUpdateEndV2) {
      uploadedByN = image->bytes();
    }
  });
  const int probe = engine::Player::AddRenderHook([&] { written = true; });

  animator->shifts[0].pos = {1, 2, 3};
  engine::Player::Frame();  // frame N: its upload is held after the begin event
  // Frame N has set the flag too. Without clearing it here the releaser would let the upload go
  // before frame N + 1 had written its bones.
  written = false;
  // Needs its own thread: the main thread blocks inside the next Frame call until the held upload
  // finishes, so it could not release it and the test would hang.
  std::thread releaser([&] {
    while (!written) std::this_thread::yield();
    std::lock_guard lock(m);
    release = true;
    cv.notify_all();
  });
  animator->shifts[0].pos = {7, 8, 9};
  engine::Player::Frame();  // frame N + 1 writes, then waits for frame N's render work
  releaser.join();
  engine::Player::RemoveRenderHook(probe);
  engine::RenderThread::WaitIdle();

  auto texel = [](const std::vector<uint8_t>& bytes) {
    Vector4 v;
    std::memcpy(&v, bytes.data(), sizeof(v));
    return v;
  };
  // Stays empty if no event carried heldId, so the size is asserted before texel reads from it.
  ASSERT_EQ(uploadedByN.size(), 64u * 384u * 16u);
  // Both frames write bone 0 into the first texel. If they shared one block of memory, frame N
  // would upload (7, 8, 9) as well.
  EXPECT_EQ(texel(uploadedByN), Vector4(1, 2, 3, 0));
  EXPECT_EQ(texel(image->bytes()), Vector4(7, 8, 9, 0));
  EXPECT_EQ(TextureUpdater::pendingCount(), 0u);
}

TEST_F(BoneTextureLimits, ADestroyedTextureIsReplacedAndPublished) {
  BoneTBuffer* first = Buffer();
  engine::Texture2D* old = first->texture();
  EXPECT_EQ(engine::Shader::GetGlobalTexture("_BoneTex"), old);
  std::vector<Runtime::Render::Shift> bones(3);
  first->WriteShift2(bones);
  engine::Object::DestroyImmediate(old);
  first->Apply();  // the texture is gone: the buffer marks itself disposed
  EXPECT_TRUE(first->disposed());
  // Asking for the instance after it is disposed creates the replacement and sets the global
  // texture again; first is not used past this point.
  BoneTBuffer* second = Buffer();
  ASSERT_NE(second->texture(), nullptr);
  EXPECT_EQ(engine::Shader::GetGlobalTexture("_BoneTex"), second->texture());
  EXPECT_EQ(second->texture()->width(), 64);
  EXPECT_EQ(second->texture()->height(), 384);
  EXPECT_EQ(second->texture()->format(), engine::TextureFormat::RGBAFloat);
}

TEST_F(BoneTextureLimits, RequestIdsWrapAndUnknownIdsHandOverNothing) {
  // The counter is unsigned 32-bit, so the next request moves it from its largest value to 0, and
  // that request still has to complete and leave the pending list.
  TextureUpdater::lastEventId = 0xFFFFFFFFu;
  std::vector<Runtime::Render::Shift> bones(1);
  BoneBuffer::Instance()->WriteShift2(bones);
  BoneBuffer::Instance()->Apply();
  EXPECT_EQ(TextureUpdater::lastEventId, 0u);
  engine::RenderThread::WaitIdle();
  EXPECT_EQ(TextureUpdater::pendingCount(), 0u);

  engine::TextureUpdateParams p;
  // Nothing is pending at this point, so no request can match this id; the begin event leaves
  // texData null, and the end event is sent for the same id.
  p.userData = 12345;
  TextureUpdater::TextureUpdateCallback(engine::kTextureUpdateBeginV2, &p);
  EXPECT_EQ(p.texData, nullptr);
  TextureUpdater::TextureUpdateCallback(engine::kTextureUpdateEndV2, &p);
}

}  // namespace
