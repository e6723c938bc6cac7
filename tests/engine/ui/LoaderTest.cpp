#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// An extension that records the hooks the loader calls, in order.
class RecordingLoader : public Loader {
 public:
  static inline std::vector<std::string> calls;
  int id = 0;

  void CreateDisplayObject() override {
    Loader::CreateDisplayObject();
    id = displayObject()->gameObjectId();
    calls.push_back("create");
  }
  void LoadExternal() override { calls.push_back("load " + url()); }
  void FreeExternal(UITexturePtr texture) override {
    calls.push_back("free " + std::to_string(texture->width()));
    Loader::FreeExternal(texture);
  }
  void onExternalLoadSuccess(UITexturePtr texture) override {
    Loader::onExternalLoadSuccess(texture);
    if (!isDisposed()) calls.push_back("shown");
  }
};

class LoaderTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RecordingLoader::calls.clear();
  }
};

TEST_F(LoaderTest, PackageLoadersAreOfTheRegisteredExtension) {
  Config::SetLoaderExtension<RecordingLoader>();
  Package::AddPackageFromText(uitest::kAppStart);
  auto screen = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  auto bg = screen->GetChild<RecordingLoader>("bgImg");
  ASSERT_TRUE(bg);
  EXPECT_EQ(RecordingLoader::calls, std::vector<std::string>{"create"});
  // The widget id is the game object behind the display object, which leads back to it.
  auto* go = bg->displayObject()->gameObject();
  ASSERT_TRUE(go);
  EXPECT_EQ(bg->id, go->GetInstanceID());
  EXPECT_EQ(go->GetComponent<DisplayObjectInfo>()->displayObject->owner(), bg.get());
  EXPECT_EQ(go->transform()->parent(), screen->displayObject()->gameObject()->transform());

  Config::SetLoaderExtension([] { return std::shared_ptr<Loader>(); });
  EXPECT_TRUE(Config::NewLoader());  // a broken extension falls back to the plain loader
  EXPECT_TRUE(Log::Contains("made no loader"));
}

TEST_F(LoaderTest, ExternalAddressesGoThroughTheHooks) {
  auto loader = UIObject::Create<RecordingLoader>();
  loader->setUrl("bg/loading.jpg");
  EXPECT_EQ(loader->texture(), nullptr);
  auto* native = Object::New<Texture2D>(4, 4);
  auto first = UITexture::Create(native, 64, 32);
  EXPECT_EQ(UITexture::Create(native)->width(), 4);  // the engine texture's own size
  loader->onExternalLoadSuccess(first);
  EXPECT_EQ(loader->texture(), first);

  loader->setUrl("bg/loading.jpg");  // the same address again: nothing happens
  loader->setUrl("bg/other.jpg");    // the old image goes back before the new one loads
  auto second = UITexture::Create(native, 16, 16, false);
  loader->onExternalLoadSuccess(second);
  loader->setTexture(UITexture::Create(nullptr, 8, 8));  // shown directly: the address is dropped
  EXPECT_EQ(loader->url(), "");
  loader->setUrl("bg/last.jpg");
  loader->Dispose();
  loader->onExternalLoadSuccess(first);  // an answer after disposal changes nothing
  EXPECT_EQ(loader->texture(), nullptr);
  EXPECT_EQ(RecordingLoader::calls,
            (std::vector<std::string>{"create", "load bg/loading.jpg", "shown", "free 64", "load bg/other.jpg", "shown",
                                      "free 16", "load bg/last.jpg"}));
  EXPECT_EQ(loader->externalLoads(), 2);
}

TEST_F(LoaderTest, PackageImagesAreShownWithoutTheExtension) {
  auto* native = Object::New<Texture2D>(4, 4);
  Package::AddPackageFromText(uitest::kAppStart, [native](std::string_view name) -> Texture* {
    return name == "logoTex" ? native : nullptr;
  });
  auto loader = UIObject::Create<RecordingLoader>();
  loader->setUrl("ui://appstart/logo");
  ASSERT_TRUE(loader->texture());
  EXPECT_EQ(loader->texture()->nativeTexture(), native);
  EXPECT_FALSE(loader->errorState());
  loader->setUrl("ui://appstart/missing");
  EXPECT_TRUE(loader->errorState());
  loader->setUrl("");
  EXPECT_FALSE(loader->errorState());
  EXPECT_EQ(RecordingLoader::calls, std::vector<std::string>{"create"});  // no external load, no free

  auto plain = UIObject::Create<Loader>();
  plain->setUrl("http://nowhere/x.png");  // the plain loader has no external source
  EXPECT_TRUE(plain->errorState());
}

TEST_F(LoaderTest, TexturesShareTheirRootAndOnlyOwningRootsDestroyIt) {
  auto* owned = Object::New<Texture2D>(4, 4);
  auto* shared = Object::New<Texture2D>(4, 4);
  auto root = UITexture::Create(owned, 512, 256);  // a size given before the pixels arrive
  auto part = UITexture::Create(root, Rect(0, 0, 512, 256));
  auto partOfPart = UITexture::Create(part, Rect(10, 10, 20, 20), true);
  EXPECT_EQ(partOfPart->root(), root);
  EXPECT_TRUE(partOfPart->IsSameTexture(*root));
  EXPECT_EQ(part->width(), 512);
  EXPECT_TRUE(partOfPart->rotated());
  EXPECT_FALSE(UITexture::Create(nullptr, 1, 1)->IsSameTexture(*UITexture::Create(nullptr, 1, 1)));

  auto view = UITexture::Create(shared, 4, 4, false);
  part->Dispose();  // a region never destroys the engine texture
  view->Dispose();
  Player::Frame();
  EXPECT_TRUE(owned->IsAlive());
  EXPECT_TRUE(shared->IsAlive());
  Handle<Object> ownedHandle(owned);
  root->Dispose();
  EXPECT_TRUE(partOfPart->disposed());
  EXPECT_EQ(partOfPart->nativeTexture(), nullptr);
  Player::Frame();
  EXPECT_TRUE(ownedHandle.IsGone());
  EXPECT_TRUE(shared->IsAlive());
}

}  // namespace
