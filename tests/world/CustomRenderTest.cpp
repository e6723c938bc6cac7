/*
 * Checks how registered renderers are drawn and culled, first by direct calls and then with the
 * compute thread culling while the main thread creates and destroys them. A test renderer reports
 * both: a draw appends its name to a shared list, and a cull bumps an atomic counter that one
 * thread can write while another reads. The fixture clears the list, the counter and the engine's
 * static state before and after each test, so expected totals start from zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "framework/core/ComputeThread.h"
#include "tests/support/WaitFor.h"
#include "world/CustomRender.h"
#include "world/FrustumCut.h"

using ZRender::CustomRender;

namespace {

std::vector<std::string>& Drawn() {
  static std::vector<std::string> names;
  return names;
}

class NamedRender : public CustomRender {
 public:
  static inline std::atomic<int> culls{0};
  static inline std::atomic<float> lastFov{0};
  void Cull() override {
    // What a cull on the compute thread reads: its own settings and the published camera.
    const auto view = ZRender::FrustumCut::Published();
    // The product is zero for a finite LookDistance, so the stored value is the published fov; the
    // term only makes the cull read the renderer's own setting.
    lastFov.store(view.fov + LookDistance * 0.0f);
    culls.fetch_add(1);
  }
  void Draw() override {
    CustomRender::Draw();
    Drawn().push_back(gameObject()->name() + (activeInHierarchy ? "" : " (parent off)"));
  }
};

class CustomRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    ComputeThread::ResetForTests();
    CustomRender::ResetForTests();
    ZRender::FrustumCut::Reset();
    engine::Camera::ResetForTests();
    engine::Log::Reset();
    Drawn().clear();
    NamedRender::culls = 0;
  }
  static NamedRender* Make(const std::string& name, engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent);
    return go->AddComponent<NamedRender>();
  }
};

TEST_F(CustomRenderTest, PreRenderAllDrawsOwnActiveRenderersInCreationOrder) {
  auto* parent = engine::GameObject::Create("parent");
  Make("a");
  NamedRender* off = Make("off");
  Make("child", parent->transform());
  NamedRender* gone = Make("gone");
  off->gameObject()->SetActive(false);
  parent->SetActive(false);
  engine::Object::Destroy(gone->gameObject());
  engine::Player::Frame();

  EXPECT_EQ(CustomRender::RegisteredCount(), 3u);  // the destroyed one left
  CustomRender::PreRenderAll();
  // Drawing goes by an object's own active flag: "off" is skipped, while "child" is drawn although
  // its parent is inactive.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"a", "child (parent off)"}));
  // Culling walks every registered renderer, active or not.
  CustomRender::CullAll();
  EXPECT_EQ(NamedRender::culls.load(), 3);
}

TEST_F(CustomRenderTest, ComputeThreadCullsWhileTheMainThreadMakesAndDestroysRenderers) {
  auto* cam = engine::GameObject::Create("cam");
  cam->setTag(engine::Camera::MainCameraTag);
  auto* camera = cam->AddComponent<engine::Camera>();
  CustomRender::UseSubThread();
  // Asking twice must not add a second mission.
  CustomRender::UseSubThread();
  EXPECT_EQ(ComputeThread::MissionCount(), 1);

  std::deque<engine::GameObject*> live;
  for (int frame = 0; frame < 1000; ++frame) {
    live.push_back(Make("r" + std::to_string(frame))->gameObject());
    // From frame 8 on, the ninth renderer pushes out the oldest, so 8 stay alive.
    if (live.size() > 8) {
      engine::Object::Destroy(live.front());
      live.pop_front();
    }
    cam->transform()->setPosition({static_cast<float>(frame), 0, 0});
    camera->setFieldOfView(40.0f + static_cast<float>(frame % 20));
    ZRender::FrustumCut::UpdatePlane(camera);
    CustomRender::PreRenderAll();
    engine::Player::Frame();
  }
  ASSERT_TRUE(morvane::test::WaitFor([] { return ComputeThread::SubFrame() == ComputeThread::MainFrame(); }));
  // The number of culls depends on thread timing, so only a lower bound holds.
  EXPECT_GT(NamedRender::culls.load(), 0);
  EXPECT_EQ(CustomRender::RegisteredCount(), live.size());
}

}  // namespace
