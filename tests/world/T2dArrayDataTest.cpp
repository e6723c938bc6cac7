// The scene light arrays: four "sd/" bundles written by the content tools and answered by the
// bundle manager on later frames, published as global shader values; and the main-shadow blob
// turned into a float texture, exactly or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/loaders/SceneAssets.h"
#include "engine/graphics/Shader.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tools/content/MainShadowWriter.h"
#include "world/bigworld/T2dArrayData.h"

using engine::Vector4;
using ZRender::T2dArrayData;

namespace {

// The same four strings name the bundles under "sd/" and fill the asset's guid fields, so each
// request finds its own bundle. They must stay distinct, or two writers would share a bundle name.
const std::string kLight = "0000000000000000000000000000a001";
const std::string kShadow = "0000000000000000000000000000a002";
const std::string kProbe = "0000000000000000000000000000a003";
const std::string kMain = "0000000000000000000000000000a004";

// Builds the bytes of a main-shadow blob. The texel count is not tied to width and channel, so a
// case can state a header that its data does not satisfy; the default magic is the one the loader
// accepts.
std::vector<uint8_t> Blob(int32_t width, int32_t channel, std::vector<float> texels, uint32_t magic = 0x5353444D) {
  morvane::tools::MainShadowBlob b;
  b.magic = magic;
  b.width = width;
  b.channel = channel;
  b.texels = std::move(texels);
  return b.Build();
}

// Each test starts with four bundles in place and an asset that names them but has loaded nothing.
// Globals and statics outlive a test, so they are reset on both sides of it.
class T2dArrayDataTest : public morvane::test::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    SceneAssets::Reset();
    engine::Shader::ResetGlobalsForTests();
    T2dArrayData::ResetStatics();
    using morvane::tools::BundleWriter;
    BundleWriter light, shadow, probe, main;
    // The light array has depth 3 and the shadow array depth 2, so a mix-up between the two shows
    // in the depth checks.
    light.AddAsset("scene_ex_l", light.AddObject("Texture2DArray", "scene_ex_l", {{"width", 4}, {"height", 4}, {"depth", 3}}));
    shadow.AddAsset("scene_ex_s", shadow.AddObject("Texture2DArray", "scene_ex_s", {{"width", 2}, {"height", 2}, {"depth", 2}}));
    probe.AddAsset("scene_ex_rp", probe.AddObject("CubemapArray", "scene_ex_rp", {{"width", 4}, {"cubemapCount", 2}}));
    // Kept in the fixture so that tests can compare the delivered bytes with exactly what went
    // into the bundle.
    mainBlob = Blob(1, 1, {0.5f});
    main.AddBytes("main_mask", mainBlob);
    for (auto& [guid, writer] : {std::pair{kLight, &light}, {kShadow, &shadow}, {kProbe, &probe}, {kMain, &main}}) {
      // The pair holds a pointer to the local writer, and the move empties that writer; nothing
      // may be added to it after this loop.
      content.AddBundle("sd/" + guid, std::move(*writer));
      PutLocal("sd/" + guid);
    }
    Publish();
    data = engine::Object::New<T2dArrayData>();
    data->lightmapGuid = kLight;
    data->shadowGuid = kShadow;
    data->probGuid = kProbe;
    data->mShadowGuid = kMain;
    // The callback is static but captures this fixture, so it must not be called once the test
    // object is gone. It copies the bytes on each call, which lets tests count deliveries as well
    // as compare them.
    T2dArrayData::LoadMSCallback = [this](const std::vector<uint8_t>& bytes) { received.push_back(bytes); };
  }
  void TearDown() override {
    // Null when a test has already destroyed the asset itself and cleared the pointer.
    if (data) engine::Object::DestroyImmediate(data);
    T2dArrayData::ResetStatics();
    engine::Shader::ResetGlobalsForTests();
    SceneAssets::Reset();
    BundleTest::TearDown();
  }
  // Counts the log lines that begin with the prefix. Tests use the count as their signal that a
  // main-shadow request was answered, since the line appears even when the asset was disposed
  // meanwhile.
  static size_t MSDoneLogs() {
    size_t n = 0;
    for (const auto& m : engine::Log::Messages(engine::LogType::Log))
      if (m.rfind("T2dArray MSDone ", 0) == 0) ++n;
    return n;
  }
  static engine::Texture* Global(const char* name) { return engine::Shader::GetGlobalTexture(name); }

  T2dArrayData* data = nullptr;
  std::vector<uint8_t> mainBlob;
  std::vector<std::vector<uint8_t>> received;
};

TEST_F(T2dArrayDataTest, LoadPublishesTheArraysOnceAndScalesACopyOfTheProbeParameters) {
  data->rp_params = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {2, 9, 7, 5}, {4, 4, 4, 4}, {5, 5, 5, 5}, {6, 6, 6, 6}};
  const std::vector<Vector4> authored = data->rp_params;
  data->Load("isle");
  std::vector<Vector4> want = authored;
  // Only entry 3 changes: from {2, 9, 7, 5}, x is multiplied by the scale, y becomes 2.2, z keeps
  // its 7 and w becomes 1.
  want[3] = {2 * T2dArrayData::kProbeScale, 2.2f, 7, 1};
  // No frame has run yet, so the parameters must be published inside Load itself, without waiting
  // for a bundle.
  EXPECT_EQ(engine::Shader::GetGlobalVectorArray(engine::Shader::PropertyToID("RP_Params")), want);
  EXPECT_EQ(data->rp_params, authored);  // the asset keeps its authored vectors

  // The wait covers all four answers, so the test does not depend on the order in which the
  // bundles arrive.
  ASSERT_TRUE(FramesUntil([&] { return MSDoneLogs() == 1 && data->lightmap && data->shadows && data->prob; }));
  EXPECT_TRUE(engine::Log::Contains("T2dArray MSDone sd/" + kMain));
  EXPECT_EQ(data->lightmap->depth(), 3);
  EXPECT_EQ(data->shadows->depth(), 2);
  EXPECT_EQ(data->prob->cubemapCount(), 2);
  EXPECT_EQ(Global("qmtx_Lightmaps"), data->lightmap.get());
  // One shadow array is published under two global names; both must point to the same texture.
  EXPECT_EQ(Global("qmtx_ShadowMasks"), data->shadows.get());
  EXPECT_EQ(Global("_LightmapShadowMaskArray_0"), data->shadows.get());
  EXPECT_EQ(Global("qmtx_ReflectionProbes"), data->prob.get());
  EXPECT_EQ(T2dArrayData::MS_Bytes, mainBlob);
  EXPECT_EQ(received, std::vector<std::vector<uint8_t>>{mainBlob});

  // The same key again fetches nothing.
  data->Load("isle");
  // Gives a wrongly repeated request time to be answered, so that the unchanged counts mean
  // something.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(MSDoneLogs(), 1u);
  EXPECT_EQ(received.size(), 1u);

  // Another key publishes the vectors scaled once more from the authored ones, not compounded.
  engine::Shader::SetGlobalVectorArray("RP_Params", {});
  // The global was emptied first, so a match can't be left over from the first load. Compounding
  // would show in entry 3, whose x would carry the scale twice.
  data->Load("reef");
  EXPECT_EQ(engine::Shader::GetGlobalVectorArray(engine::Shader::PropertyToID("RP_Params")), want);
  ASSERT_TRUE(FramesUntil([&] { return MSDoneLogs() == 2; }));
}

TEST_F(T2dArrayDataTest, ShortProbeListsAndEmptyGuidsAreLeftAlone) {
  data->lightmapGuid.clear();
  data->probGuid.clear();
  data->mShadowGuid.clear();
  // Three vectors have no entry 3 to scale, so the list must be published as it stands.
  data->rp_params = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  data->Load("isle");
  EXPECT_EQ(engine::Shader::GetGlobalVectorArray(engine::Shader::PropertyToID("RP_Params")), data->rp_params);
  // The shadow guid is the only one left set, so its arrival shows that loading ran while the
  // empty guids were passed over.
  ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(data->shadows); }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(data->lightmap);
  EXPECT_FALSE(data->prob);
  EXPECT_EQ(Global("qmtx_Lightmaps"), nullptr);
  EXPECT_EQ(MSDoneLogs(), 0u);
}

TEST_F(T2dArrayDataTest, CompletionsAfterDisposeSetNothing) {
  data->Load("isle");
  // Disposed before a frame has run, so all the answers come afterwards. The main-shadow one still
  // logs its line, which ends the wait below, but stores no bytes and calls no callback.
  data->Dispose();
  ASSERT_TRUE(FramesUntil([&] { return MSDoneLogs() == 1; }));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(data->lightmap);
  EXPECT_FALSE(data->shadows);
  EXPECT_FALSE(data->prob);
  EXPECT_EQ(Global("qmtx_Lightmaps"), nullptr);
  EXPECT_EQ(Global("qmtx_ShadowMasks"), nullptr);
  EXPECT_EQ(Global("qmtx_ReflectionProbes"), nullptr);
  EXPECT_TRUE(T2dArrayData::MS_Bytes.empty());
  EXPECT_TRUE(received.empty());
}

TEST_F(T2dArrayDataTest, ACompletionForADestroyedAssetIsDropped) {
  data->Load("isle");
  engine::Object::DestroyImmediate(data);
  data = nullptr;
  // A second asset asks for the main-shadow bundle after the first: once it has its answer, the
  // first one's answers have come and gone.
  auto* witness = engine::Object::New<T2dArrayData>();
  // The witness has no other guid, so a light or shadow array found in the globals could only come
  // from the destroyed asset.
  witness->mShadowGuid = kMain;
  witness->LoadVSMShadow();
  ASSERT_TRUE(FramesUntil([&] { return MSDoneLogs() >= 1; }));
  for (int i = 0; i < 5; ++i) Frame();
  // Unlike a disposed asset, a destroyed one does not even log; the single line is the witness's.
  // The wait accepts one or more so that an extra line fails here.
  EXPECT_EQ(MSDoneLogs(), 1u);
  EXPECT_EQ(Global("qmtx_Lightmaps"), nullptr);
  EXPECT_EQ(Global("qmtx_ShadowMasks"), nullptr);
  EXPECT_EQ(received.size(), 1u);  // the witness's blob only
  engine::Object::DestroyImmediate(witness);
}

struct BlobCase {
  const char* what;
  std::vector<uint8_t> blob;
  engine::TextureFormat format;  // RGBA32: refused
  // Row by row from y = 0, x running fastest; empty marks a blob that must be refused, and its
  // format is then not compared.
  std::vector<engine::Color> texels;
};

TEST_F(T2dArrayDataTest, MainShadowBlobsGiveTheExactTexelsOrNothing) {
  using engine::Color;
  using engine::TextureFormat;
  const std::vector<float> f4 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Shortens the finished bytes, so the header still states the full size.
  auto cut = [](std::vector<uint8_t> b, size_t n) { b.resize(n); return b; };
  // Width 2 means 2 × 2 texels: three channels need 12 floats, and 11 are refused. A channel value
  // of 9 is read as four channels. The width 46341 squares to 2147488281, just past the largest
  // 32-bit signed integer, so a size check done in 32 bits would overflow.
  const std::vector<BlobCase> cases = {
      {"one channel", Blob(2, 1, {1, 2, 3, 4}), TextureFormat::RFloat, {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}}},
      {"two channels", Blob(2, 2, {1, 2, 3, 4, 5, 6, 7, 8}), TextureFormat::RGFloat,
       {{1, 2, 0, 0}, {3, 4, 0, 0}, {5, 6, 0, 0}, {7, 8, 0, 0}}},
      {"four channels", Blob(2, 4, f4), TextureFormat::RGBAFloat,
       {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}},
      {"other channel value", Blob(2, 9, f4), TextureFormat::RGBAFloat,
       {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}},
      {"three channels, alpha 0", Blob(2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), TextureFormat::RGBAFloat,
       {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}}},
      {"wrong magic", Blob(2, 1, {1, 2, 3, 4}, 0x5353444E), TextureFormat::RGBA32, {}},
      {"header only", cut(Blob(1, 1, {1}), 80), TextureFormat::RGBA32, {}},
      {"short of a header", cut(Blob(1, 1, {1}), 12), TextureFormat::RGBA32, {}},
      {"short three channels", Blob(2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), TextureFormat::RGBA32, {}},
      {"width 0", Blob(0, 1, {1}), TextureFormat::RGBA32, {}},
      {"negative width", Blob(-2, 1, {1, 2, 3, 4}), TextureFormat::RGBA32, {}},
      {"width past the largest texture", Blob(16385, 3, {1, 2, 3}), TextureFormat::RGBA32, {}},
      {"huge width, few bytes", Blob(46341, 4, {1}), TextureFormat::RGBA32, {}},
      {"texel bytes do not match", Blob(2, 1, {1, 2, 3}), TextureFormat::RGBA32, {}},
  };
  for (const BlobCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A texture from an earlier blob, which a refused blob must leave in place.
    data->LoadMainShadow(Blob(1, 1, {42}));
    // The value 42 appears in no case, so finding it later proves that the earlier texture was
    // neither replaced nor overwritten.
    engine::Texture2D* before = data->mainShadow.get();
    ASSERT_NE(before, nullptr);
    engine::Log::Clear();
    data->LoadMainShadow(c.blob);
    engine::Texture2D* tex = data->mainShadow.get();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Global("_Static_MainLightShadowMap"), tex);
    if (c.texels.empty()) {
      EXPECT_EQ(tex, before);
      EXPECT_EQ(tex->GetPixel(0, 0).r, 42.0f);
      continue;
    }
    // An accepted blob makes a new texture instead of refilling the old one, and the global
    // checked above has already moved to it.
    EXPECT_NE(tex, before);
    EXPECT_EQ(tex->format(), c.format);
    EXPECT_EQ(tex->width(), 2);
    EXPECT_EQ(tex->mipmapCount(), 1);
    EXPECT_FALSE(tex->isReadable());
    EXPECT_GE(tex->applyCount(), 1);
    std::vector<Color> got;
    // The loop order must match the order in which the cases list their texels.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) got.push_back(tex->GetPixel(x, y));
    EXPECT_EQ(got, c.texels);
  }
  // Two refusals that reach the size checks log one error each.
  engine::Log::Clear();
  // The first has no width; the second holds one float where 2 × 2 × 3 = 12 are needed.
  data->LoadMainShadow(Blob(0, 1, {1}));
  data->LoadMainShadow(Blob(2, 3, {1}));
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 2u);
}

TEST_F(T2dArrayDataTest, DisposeDestroysTheMainShadowTexture) {
  data->LoadMainShadow(Blob(1, 1, {3}));
  // A separate handle, so the check below sees the texture itself destroyed and not merely the
  // asset's own field cleared.
  engine::Handle<engine::Texture2D> tex = data->mainShadow;
  ASSERT_TRUE(tex);
  data->Dispose();
  // One frame passes before the check, so it holds whether destruction is immediate or waits for
  // the end of the frame.
  Frame();
  EXPECT_FALSE(tex);
  EXPECT_TRUE(data->_dispose);
}

}  // namespace
