/*
 * Checks the order in which the scene manager calls its scenes, and how camera events reach them.
 * Spy worlds and the change handler append lines to one shared journal, and the tests compare it
 * whole, so a missing, extra or misplaced call fails. Since the journal and the manager are
 * static, they are reset around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/srp/RenderPipelineManager.h"
#include "world/DrawBuffer.h"
#include "world/ZSceneMgr.h"

using ZRender::ZScene;
using ZRender::ZSceneMgr;

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}

class SpyWorld : public ZRender::IWorld {
 public:
  explicit SpyWorld(std::string n) : name(std::move(n)) {}
  void Launch(engine::GameObject*) override { Journal().push_back(name + ".Launch"); }
  void Update() override { Journal().push_back(name + ".Update"); }
  void Draw() override { Journal().push_back(name + ".Draw"); }
  void Dispose() override { Journal().push_back(name + ".Dispose"); }
  std::string name;
};

// The key doubles as the spy's name, so each journal line tells which scene was called.
std::shared_ptr<ZScene> SpyScene(const std::string& key) {
  auto s = std::make_shared<ZScene>(key);
  s->world = std::make_unique<SpyWorld>(key);
  return s;
}

class ZSceneMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ZSceneMgr::ResetForTests();
    engine::RenderPipelineManager::ResetForTests();
    ZRender::DrawBuffer::enabled = true;
    engine::Log::Reset();
    Journal().clear();
  }
  // Raises the event directly with a null camera, so no real camera or pipeline is needed.
  static void BeginCamera() {
    engine::ScriptableRenderContext context;
    engine::RenderPipelineManager::beginCameraRendering().Raise(context, nullptr);
  }
};

TEST_F(ZSceneMgrTest, SwitchLaunchesTheNewSceneThenAnnouncesThenDisposesTheOld) {
  // The old scene is null on the first switch. The "(old whole)" mark is added only while the old
  // scene is still active, which proves that the handler runs before its disposal.
  ZSceneMgr::activeSceneChanged = [](const std::shared_ptr<ZScene>& o, const std::shared_ptr<ZScene>& n) {
    Journal().push_back(std::string("changed ") + (o ? o->key : "none") + ">" + n->key + (o && o->active ? " (old whole)" : ""));
  };
  ZSceneMgr::LoadScene(SpyScene("a"));
  ZSceneMgr::LoadScene(SpyScene("b"));
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Launch", "changed none>a", "b.Launch", "changed a>b (old whole)",
                                                 "a.Dispose"}));
  EXPECT_EQ(ZSceneMgr::GetActiveScene()->key, "b");

  // A throwing handler is logged; the old scene is disposed all the same.
  Journal().clear();
  ZSceneMgr::activeSceneChanged = [](const std::shared_ptr<ZScene>&, const std::shared_ptr<ZScene>&) {
    throw std::runtime_error("handler failed");
  };
  ZSceneMgr::LoadScene(SpyScene("c"));
  EXPECT_EQ(Journal(), (std::vector<std::string>{"c.Launch", "b.Dispose"}));
  EXPECT_TRUE(engine::Log::Contains("handler failed"));
}

TEST_F(ZSceneMgrTest, EveryCameraCopiesTheDrawSwitchAndDrawsTheCurrentScene) {
  ZSceneMgr::Reg();
  ZSceneMgr::Reg();  // each call subscribes once more
  ZSceneMgr::Current = SpyScene("a");
  BeginCamera();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Draw", "a.Draw"}));

  Journal().clear();
  // Takes away one of the two subscriptions. The other must stay for now, because it is what
  // copies EnableDraw into the draw buffer.
  ZSceneMgr::UnReg();
  ZSceneMgr::EnableDraw = false;
  BeginCamera();
  ZSceneMgr::Update();
  EXPECT_FALSE(ZRender::DrawBuffer::enabled);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Update"}));  // updates go on

  // Turned on again so that a leftover subscription would show itself by setting enabled back to
  // true.
  ZSceneMgr::EnableDraw = true;
  ZSceneMgr::UnReg();
  BeginCamera();
  EXPECT_FALSE(ZRender::DrawBuffer::enabled);  // no subscription left
  EXPECT_EQ(engine::RenderPipelineManager::beginCameraRendering().Count(), 0);
}

}  // namespace
