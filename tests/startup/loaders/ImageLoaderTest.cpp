/*
 * Drives image widgets through setUrl and checks the loader's static tables: `references` counts
 * the claims on an address, `loadings` lists the widgets waiting for it, and `nTextrues` caches
 * what has arrived. The fixture publishes a 4x2 hero and a 2x2 sword, so a width tells which image
 * a widget got. A test sets an address, looks at the tables while the load is under way, runs
 * frames until the textures or the error state appear, and looks again. The tables are static, so
 * exact counts rely on the base fixture resetting them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/startup/loaders/LoadersFixture.h"

namespace {

using Game::ImageLoader;

class ImageLoaderTest : public loadertest::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    AddTexture("icons/hero", 4, 2);
    AddTexture("icons/sword");
    PublishLocal();
  }
  static std::shared_ptr<ImageLoader> Widget(const std::string& name = "icon") {
    // NewLoader builds the class that the fixture registered with SetLoaderExtension, and the cast
    // checks that it is this one. ASSERT_TRUE cannot stand in a function that returns a value, so
    // a failed cast is recorded and null goes back to the caller.
    auto loader = std::dynamic_pointer_cast<ImageLoader>(engine::ui::Config::NewLoader());
    EXPECT_TRUE(loader);
    if (loader) loader->setName(name);
    return loader;
  }
  static int Refs(const std::string& address) {
    // Looked up with find, since operator[] would insert a zero entry and change the table under
    // test.
    auto it = ImageLoader::references.find(address);
    return it == ImageLoader::references.end() ? 0 : it->second;
  }
};

TEST_F(ImageLoaderTest, WidgetsOfOneAddressShareOneLoadAndOneRoot) {
  auto a = Widget("a");
  auto b = Widget("b");
  a->setUrl("icons/hero.png");
  b->setUrl("icons/hero.png");
  EXPECT_EQ(ImageLoader::loadings["icons/hero.png"].size(), 2u);
  ASSERT_TRUE(FramesUntil([&] { return a->texture() && b->texture(); }));
  EXPECT_EQ(unloads[content.RelativePath("icons/hero")], 1);  // one single-use bundle, unloaded after
  // Each widget has a wrapper of its own over one native texture, so the pointers differ while
  // IsSameTexture holds.
  EXPECT_NE(a->texture(), b->texture());
  EXPECT_TRUE(a->texture()->IsSameTexture(*b->texture()));
  EXPECT_EQ(a->texture()->width(), 4);
  EXPECT_EQ(Refs("icons/hero.png"), 2);
  EXPECT_EQ(ImageLoader::loadings.count("icons/hero.png"), 0u);

  // Cached now: a third widget is answered inside the call.
  auto c = Widget("c");
  c->setUrl("icons/hero.png");
  EXPECT_TRUE(c->texture());
  EXPECT_EQ(Refs("icons/hero.png"), 3);
}

TEST_F(ImageLoaderTest, ChangingTheAddressDropsTheOldClaim) {
  auto a = Widget();
  auto b = Widget();
  a->setUrl("icons/hero.png");
  b->setUrl("icons/hero.png");
  // Moving away must undo both entries of `a`: the hero claims go from 2 to 1 and its waiting list
  // from two widgets to one. The width of 2 below then shows that the late 4-wide hero did not
  // land in `a`.
  a->setUrl("icons/sword.png");  // while the first is still loading
  EXPECT_EQ(Refs("icons/hero.png"), 1);
  EXPECT_EQ(ImageLoader::loadings["icons/hero.png"].size(), 1u);
  ASSERT_TRUE(FramesUntil([&] { return a->texture() && b->texture(); }));
  EXPECT_EQ(a->texture()->width(), 2);
  EXPECT_EQ(Refs("icons/sword.png"), 1);
}

TEST_F(ImageLoaderTest, LetterCaseMakesTwoAddressesOverOneBundleKey) {
  EXPECT_EQ(ImageLoader::BundleKey("Icons/Hero.PNG"), "icons/hero");
  // Image suffixes go wherever they stand, not just at the end: "a.jpg.png/b.JPG" loses three of
  // them and is lowered to "a/b".
  EXPECT_EQ(ImageLoader::BundleKey("a.jpg.png/b.JPG"), "a/b");
  auto a = Widget();
  auto b = Widget();
  a->setUrl("Icons/Hero.PNG");
  b->setUrl("icons/hero.png");
  ASSERT_TRUE(FramesUntil([&] { return a->texture() && b->texture(); }));
  EXPECT_EQ(Refs("Icons/Hero.PNG"), 1);
  EXPECT_EQ(Refs("icons/hero.png"), 1);
  // The cache is keyed by the address as written, so one bundle key fills two entries here.
  EXPECT_EQ(ImageLoader::nTextrues.size(), 2u);
}

TEST_F(ImageLoaderTest, ClearTextureFreesWhatNoWidgetHolds) {
  auto a = Widget();
  a->setUrl("icons/hero.png");
  ASSERT_TRUE(FramesUntil([&] { return a->texture() != nullptr; }));
  // The handle turns false once the texture is destroyed, so it can watch the object without
  // keeping it alive.
  engine::Handle<engine::Texture> native = a->texture()->nativeTexture();
  ImageLoader::ClearTexture();
  EXPECT_TRUE(native);  // still held
  // Dispose takes the count from 1 to 0 but frees nothing by itself; the next ClearTexture does,
  // and the check comes after one more frame.
  a->Dispose();
  EXPECT_EQ(Refs("icons/hero.png"), 0);
  ImageLoader::ClearTexture();
  engine::Player::Frame();
  EXPECT_FALSE(native);
  EXPECT_EQ(ImageLoader::nTextrues.count("icons/hero.png"), 0u);

  auto again = Widget();
  again->setUrl("icons/hero.png");
  EXPECT_FALSE(again->texture());  // loads anew
  ASSERT_TRUE(FramesUntil([&] { return again->texture() != nullptr; }));
  EXPECT_EQ(unloads[content.RelativePath("icons/hero")], 2);

  // The count is forced below zero by hand to reach the branch that logs it.
  ImageLoader::references["ghost.png"] = -1;
  ImageLoader::ClearTexture();
  EXPECT_TRUE(engine::Log::Contains("imagerloader reference count < 0, url = ghost.png"));
}

TEST_F(ImageLoaderTest, AFailedLoadLetsALaterRequestTryAgain) {
  auto a = Widget("hero widget");
  a->setUrl("icons/shield.png");  // not listed
  ASSERT_TRUE(FramesUntil([&] { return a->errorState(); }));
  EXPECT_TRUE(engine::Log::Contains("image loader error : hero widget"));
  // An entry left behind would make the later widget join a load that has already ended.
  EXPECT_EQ(ImageLoader::loadings.count("icons/shield.png"), 0u);

  AddTexture("icons/shield");
  PublishLocal();
  auto b = Widget();
  b->setUrl("icons/shield.png");
  ASSERT_TRUE(FramesUntil([&] { return b->texture() != nullptr; }));
}

TEST_F(ImageLoaderTest, ABundleWithoutATextureIsAFailedLoad) {
  morvane::tools::BundleWriter notAnImage;
  // The bundle opens normally but holds only text, so the failure comes from the missing image and
  // not from the file.
  notAnImage.AddText("assets/icons/note.txt", "words");
  content.AddBundle("icons/note", notAnImage);
  PublishLocal();
  auto a = Widget();
  a->setUrl("icons/note.png");
  ASSERT_TRUE(FramesUntil([&] { return a->errorState(); }));
  EXPECT_EQ(ImageLoader::loadings.count("icons/note.png"), 0u);

  // Mended on disk: the address loads again.
  AddTexture("icons/note");
  PublishLocal();
  auto b = Widget();
  b->setUrl("icons/note.png");
  ASSERT_TRUE(FramesUntil([&] { return b->texture() != nullptr; }));
}

TEST_F(ImageLoaderTest, ScriptCallbacksRunOnEachDelivery) {
  auto a = Widget("avatar");
  lua->SetGlobal("w", a);
  Run(R"(
    seen = {}
    w:AddCompletCallBack(function(l) seen[#seen + 1] = l.name end)
    w.url = "icons/hero.png"
  )");
  ASSERT_TRUE(UntilLua("#seen == 1"));
  Run(R"(
    w.url = "icons/sword.png"
  )");
  ASSERT_TRUE(UntilLua("#seen == 2"));
  // The hero was cached by the first delivery, so this answer comes inside the assignment and the
  // count can be checked in the same script.
  Run(R"(
    w:ClearCompletCallBack()
    w.url = "icons/hero.png"   -- cached: answered at once, nobody told
    assert(#seen == 2 and seen[1] == "avatar")
    w:Dispose()
    w:AddCompletCallBack(function() end)
  )");
  // A function added after Dispose must not be kept, or the dead widget would go on holding a
  // script closure.
  EXPECT_TRUE(a->ViewContentChange.empty());
}

}  // namespace
