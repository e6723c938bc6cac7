// Terrain patches drawn on the render-pipeline stand-in: a begin-camera handler drives the
// controller over a 1024-unit block, and the camera's frame record shows the procedural draws
// with their instance arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "tools/content/TerrainTreeWriter.h"
#include "world/DrawBuffer.h"
#include "world/FrameworkPipeline.h"
#include "world/FrustumCut.h"
#include "world/terrain/QTreeTerrain.h"
#include "world/terrain/QTreeTerrainControl.h"
#include "world/terrain/TBRuntime5.h"
#include "tests/support/RenderLoopState.h"

using engine::DrawRecord;
using engine::Vector3;
using engine::Vector4;
using ZRender::FrustumCut;
using ZRender::QTreeTerrainBlock;
using ZRender::QTreeTerrainControl;
using ZRender::QTreeTerrainData;

namespace {

bool Same(const Vector4& a, const Vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

std::vector<Vector4> VectorsOf(const DrawRecord& d, const char* name, std::size_t n) {
  const engine::ShaderValue* v = engine::FindValue(d.properties, name);
  if (!v || engine::KindOf(*v) != engine::ShaderValueKind::VectorArray) return {};
  const auto& all = std::get<std::vector<Vector4>>(*v);
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

std::vector<float> FloatsOf(const DrawRecord& d, const char* name, std::size_t n) {
  const engine::ShaderValue* v = engine::FindValue(d.properties, name);
  if (!v || engine::KindOf(*v) != engine::ShaderValueKind::FloatArray) return {};
  const auto& all = std::get<std::vector<float>>(*v);
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

void ExpectVectors(const std::vector<Vector4>& got, const std::vector<Vector4>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(Same(got[i], want[i])) << what << "[" << i << "] = (" << got[i].x << ", " << got[i].y << ", "
                                       << got[i].z << ", " << got[i].w << ")";
}

class QTreeTerrainDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    auto* lit = engine::Object::New<engine::Shader>("TerrainLit");
    lit->AddPass({"Forward", {{"LightMode", engine::RenderPipelineAsset::ForwardLitTag}}});
    material = engine::Object::New<engine::Material>(lit);
    material->setName("patch");
    data = engine::Object::New<QTreeTerrainData>();
    data->layer = 5;
    data->material = material;
    data->layerArgs = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    auto tree = ZRender::QTree::ReadArray(
        morvane::tools::WriteTerrainTree(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 2)));
    ASSERT_TRUE(tree);
    data->tree = *tree;

    camera = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    camera->setFieldOfView(120);
    camera->setAspect(1);
    camera->setFarClipPlane(5000);
    camera->transform()->setPosition({300, 10, 1});  // inside the (256, 256) quadrant, looking along +z

    ZRender::InstallFrameworkPipeline();
    engine::RenderPipelineManager::beginCameraRendering().Add(
        this, [this](engine::ScriptableRenderContext&, engine::Camera* c) {
          FrustumCut::UpdatePlane(c);
          if (direct)
            control.blocks.front().MainUpdate();
          else
            control.MainUpdate();
        });
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    morvane::test::ResetRenderLoopState();
    engine::SystemInfo::Reset();
    ZRender::DrawBuffer::ResetForTests();
    FrustumCut::Reset();
    QTreeTerrainControl::ResetStaticsForTests();
    QTreeTerrainBlock::ResetStaticsForTests();
    engine::Log::Reset();
  }
  std::vector<const DrawRecord*> TerrainDraws() const {
    std::vector<const DrawRecord*> out;
    for (const DrawRecord* d : engine::FrameRecord::Last().DrawsFor(camera))
      if (d->mesh && d->mesh->name() == "Terrain") out.push_back(d);
    return out;
  }

  engine::Material* material = nullptr;
  QTreeTerrainData* data = nullptr;
  engine::Camera* camera = nullptr;
  QTreeTerrainControl control;
  bool direct = false;
};

// Camera at (300, 10, 1) facing +z: the quadrants behind it are cut, the (-256, 256) quadrant
// is 300 units away on the ground (wanted level 4, drawn whole at scale 2), the quadrant holding
// the camera is refined to its four leaves. Node order: quadrant 3, leaves 17 to 20.
const std::vector<Vector4> kPositions = {{-256, 0, 256, 2}, {128, 0, 128, 1}, {384, 0, 128, 1}, {128, 0, 384, 1},
                                         {384, 0, 384, 1}};
// Forward +z: defaults (2, 2, 0, 2). A side keeps its 2 only where its probe lands on the
// terrain and in no visible patch of the same or a finer size: the -x sides of leaves 17 and 19
// face the coarser quadrant.
const std::vector<Vector4> kBorders = {{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}};
const std::vector<float> kIndex = {3, 1, 2, 3, 0};

TEST_F(QTreeTerrainDraw, BeginCameraUpdateRecordsOneProceduralDrawIntoTheAfterOpaquesBuffer) {
  control.Initial({data});
  engine::Player::Frame();
  const auto draws = TerrainDraws();
  ASSERT_EQ(draws.size(), 1u);
  const DrawRecord& d = *draws.front();
  EXPECT_EQ(d.source, engine::DrawSource::PassEvent);
  EXPECT_EQ(d.passEvent, 300);
  EXPECT_TRUE(d.procedural);
  EXPECT_EQ(d.instanceCount, 5);
  EXPECT_EQ(d.material.get(), material);
  EXPECT_EQ(d.shaderPass, 0);
  EXPECT_EQ(d.subMesh, 0);
  ExpectVectors(VectorsOf(d, "_Pos", 5), kPositions, "_Pos");
  ExpectVectors(VectorsOf(d, "_BorderScale", 5), kBorders, "_BorderScale");
  EXPECT_EQ(FloatsOf(d, "_Index", 5), kIndex);
  ExpectVectors(VectorsOf(d, "_LayerArgs", 2), data->layerArgs, "_LayerArgs");
  // The framework pipeline's asset: main-light shadows, one cascade.
  EXPECT_EQ(d.keywords, (std::vector<std::string>{"LIGHTMAP_ON", "_ADDITIONAL_LIGHTS", "_MAIN_LIGHT_SHADOWS"}));

  // The shared patch mesh.
  const engine::Mesh* mesh = d.mesh.get();
  ASSERT_EQ(mesh->vertices().size(), 25u);
  EXPECT_EQ(mesh->GetTriangles(0).size(), 96u);
  EXPECT_EQ(mesh->bounds().size(), Vector3(200, 200, 200));
  EXPECT_FALSE(mesh->isReadable());
}

TEST_F(QTreeTerrainDraw, DirectPathQueuesEngineDrawsAtTheCamera) {
  control.Initial({data});
  direct = true;
  engine::Player::Frame();
  const auto draws = TerrainDraws();
  ASSERT_EQ(draws.size(), 1u);
  const DrawRecord& d = *draws.front();
  EXPECT_EQ(d.source, engine::DrawSource::Immediate);
  EXPECT_TRUE(d.procedural);
  EXPECT_EQ(d.instanceCount, 5);
  EXPECT_EQ(d.bounds.center, Vector3(300, 10, 1));
  EXPECT_EQ(d.bounds.extents, Vector3(128, 128, 128));
  EXPECT_FALSE(d.castShadows);
  EXPECT_TRUE(d.receiveShadows);
  EXPECT_EQ(d.layer, 5);
  EXPECT_EQ(d.lightProbeUsage, engine::LightProbeUsage::BlendProbes);
  ExpectVectors(VectorsOf(d, "_Pos", 5), kPositions, "_Pos");
  ExpectVectors(VectorsOf(d, "_BorderScale", 5), kBorders, "_BorderScale");
  EXPECT_EQ(FloatsOf(d, "_Index", 5), kIndex);

  // A camera that does not see the block's layer gets none of it.
  camera->setCullingMask(~(1 << 5));
  engine::Player::Frame();
  EXPECT_TRUE(TerrainDraws().empty());
}

TEST_F(QTreeTerrainDraw, StillCameraKeepsTheLastPatchesUntilItMoves) {
  control.Initial({data});
  for (int frame = 0; frame < 4; ++frame) engine::Player::Frame();
  ASSERT_EQ(TerrainDraws().size(), 1u);
  // A zoom alone leaves the frustum "the same": after three still updates the patches of the
  // wide view are drawn again without a cull.
  camera->setFieldOfView(10);
  engine::Player::Frame();
  ASSERT_EQ(TerrainDraws().size(), 1u);
  EXPECT_EQ(TerrainDraws().front()->instanceCount, 5);
  // Moving culls with the narrow view: the coarse quadrant to the left is gone.
  camera->transform()->setPosition({300.5f, 10, 1});
  engine::Player::Frame();
  ASSERT_EQ(TerrainDraws().size(), 1u);
  const int narrow = TerrainDraws().front()->instanceCount;
  EXPECT_GE(narrow, 1);
  EXPECT_LT(narrow, 5);
  const auto pos = VectorsOf(*TerrainDraws().front(), "_Pos", static_cast<std::size_t>(narrow));
  for (const Vector4& p : pos) EXPECT_GT(p.x, 0.0f);
}

TEST_F(QTreeTerrainDraw, SwitchedOffOrWithoutMaterialNothingIsDrawn) {
  QTreeTerrainControl::DEBUG_OFF_DRAW = true;
  control.Initial({data});
  engine::Player::Frame();
  EXPECT_TRUE(TerrainDraws().empty());
  control.Draw();
  engine::Player::Frame();
  EXPECT_TRUE(TerrainDraws().empty());

  QTreeTerrainControl::DEBUG_OFF_DRAW = false;
  data->material = nullptr;
  control.Initial({data, nullptr});  // an absent asset gives a block that draws nothing
  ASSERT_EQ(control.blocks.size(), 2u);
  engine::Player::Frame();
  EXPECT_TRUE(TerrainDraws().empty());
  EXPECT_EQ(control.blocks.front().buffer1.InsCount, 5);
}

TEST_F(QTreeTerrainDraw, DrawRepeatsTheLastCullThroughTheEngine) {
  control.Initial({data});
  engine::Player::Frame();  // culls into buffer1 (command-buffer path)
  camera->transform()->setPosition({-400, 10, -400});  // not culled again: Draw does not cull
  control.Draw();
  engine::Player::Frame();
  // This frame: the handler's recorded draw for the new place and the queued engine draw of
  // the last cull.
  const auto draws = TerrainDraws();
  ASSERT_EQ(draws.size(), 2u);
  const DrawRecord* queued = draws[0]->source == engine::DrawSource::Immediate ? draws[0] : draws[1];
  EXPECT_EQ(queued->instanceCount, 5);
  ExpectVectors(VectorsOf(*queued, "_Pos", 5), kPositions, "_Pos");
}

// A 1024-unit block four levels deep, seen whole from (0, 10, 0) (nothing cut): around the
// camera 16 leaves of 64, then 12 nodes of 128 and 12 of 256, 40 patches. Bake cells of 8 put
// ring 0 at [-72, 80]² and ring 1 (cells of 32) at [-288, 320]²: the four leaves at the origin
// lie in ring 0, the rest of [-256, 256]² in ring 1, the twelve outer nodes in neither.
class QTreeTerrainLowMix : public QTreeTerrainDraw {
 protected:
  void SetUp() override {
    QTreeTerrainDraw::SetUp();
    auto tree = ZRender::QTree::ReadArray(
        morvane::tools::WriteTerrainTree(morvane::tools::FullTerrainTree(0, 0, 1024, 256, 4)));
    ASSERT_TRUE(tree);
    data->tree = *tree;
    data->CellSize = 8;
    QTreeTerrainControl::LowMixSize = 4;  // 76-texel ring textures
    simple = engine::Object::New<engine::Material>();
    simpleBase = engine::Object::New<engine::Material>();
    bake = engine::Object::New<engine::Material>();
    data->simpleMat = simple;
    data->simpleBase = simpleBase;
    data->bakeMat = bake;
    QTreeTerrainControl::LowMix = true;
    FrustumCut::Planes2.fill(Vector4(0, 0, 0, 1));  // nothing outside
    FrustumCut::cameraPos = {0, 10, 0};
    FrustumCut::ForWard = {0, 0, 1};
  }
  // The procedural draws recorded into the shared buffer since it was last cleared.
  static std::vector<const engine::RenderCommand*> Recorded() {
    std::vector<const engine::RenderCommand*> out;
    for (const auto& c : ZRender::DrawBuffer::AftOpaque().commands())
      if (c.kind == engine::CommandKind::DrawMeshInstancedProcedural) out.push_back(&c);
    return out;
  }
  static Vector4 VectorOf(const engine::RenderCommand& c, const char* name) {
    return c.properties.GetVector(name);
  }

  engine::Material* simple = nullptr;
  engine::Material* simpleBase = nullptr;
  engine::Material* bake = nullptr;
};

TEST_F(QTreeTerrainLowMix, PatchesInsideTheBakedRingsUseTheBakedMaterial) {
  control.Initial({data});
  QTreeTerrainBlock& block = control.blocks.front();
  ASSERT_TRUE(block.LowMix);
  ASSERT_TRUE(block.bakeRuntime);  // made with the block
  control.MainUpdate();             // the first bake step bakes both rings at once: 18 quads
  EXPECT_EQ(engine::FrameRecord::Current().immediate.size(), 18u);
  EXPECT_TRUE(block.bakeRuntime->Done());
  EXPECT_EQ(block.level, 2);

  const auto draws = Recorded();
  ASSERT_EQ(draws.size(), 3u);
  const engine::RenderCommand& far = *draws[0];
  const engine::RenderCommand& ring0 = *draws[1];
  const engine::RenderCommand& ring1 = *draws[2];
  EXPECT_EQ(far.material.get(), simpleBase);
  EXPECT_EQ(far.instanceCount, 12);
  EXPECT_EQ(ring0.material.get(), simple);
  EXPECT_EQ(ring0.instanceCount, 4);
  EXPECT_EQ(ring1.material.get(), simple);
  EXPECT_EQ(ring1.instanceCount, 24);
  EXPECT_FALSE(far.properties.values().empty());
  EXPECT_TRUE(Same(VectorOf(ring0, "_BakeBorder"), {-72, -72, 152, 152}));
  EXPECT_TRUE(Same(VectorOf(ring1, "_BakeBorder"), {-288, -288, 608, 608}));
  const ZRender::TBRuntime& bake = *block.bakeRuntime;
  EXPECT_EQ(ring0.properties.GetTexture("_AlbedoMap"), bake.albedo0.get());
  EXPECT_EQ(ring0.properties.GetTexture("_MaskMap"), bake.normal0.get());
  EXPECT_EQ(ring1.properties.GetTexture("_AlbedoMap"), bake.albedo1.get());
  EXPECT_EQ(ring1.properties.GetTexture("_MaskMap"), bake.normal1.get());
  EXPECT_NE(bake.albedo0.get(), nullptr);
  EXPECT_NE(bake.albedo0.get(), bake.albedo1.get());
  EXPECT_EQ(far.properties.GetTexture("_AlbedoMap"), nullptr);  // the block is cleared per draw

  // Ring 0 holds the four leaves at the origin, in the cull's order.
  const std::vector<Vector4> near = {{-32, 0, -32, 1}, {32, 0, -32, 1}, {-32, 0, 32, 1}, {32, 0, 32, 1}};
  const auto positions = [](const engine::RenderCommand& c) {
    const auto all = c.properties.GetVectorArray(engine::Shader::PropertyToID("_Pos"));
    return std::vector<Vector4>(all.begin(), all.begin() + c.instanceCount);
  };
  ExpectVectors(positions(ring0), near, "ring 0");
  for (const Vector4& p : positions(far)) EXPECT_EQ(p.w, 4.0f);  // the 256-unit nodes
  for (const Vector4& p : positions(ring1)) EXPECT_TRUE(p.w == 1.0f || p.w == 2.0f);
}

TEST_F(QTreeTerrainLowMix, TheSplitWaitsForTheBakeAndAStillCameraRecullsWhenItIsDone) {
  QTreeTerrainControl::RolePos = {5000, 0, 0};  // off the terrain: nothing is baked
  control.Initial({data});
  QTreeTerrainBlock& block = control.blocks.front();
  control.MainUpdate();
  ASSERT_EQ(Recorded().size(), 1u);
  EXPECT_EQ(Recorded()[0]->material.get(), simpleBase);  // every patch far until the bake is done
  EXPECT_EQ(Recorded()[0]->instanceCount, 40);
  EXPECT_EQ(block.level, 0);
  EXPECT_TRUE(engine::FrameRecord::Current().immediate.empty());

  // A still camera keeps the buffers while the bake's readiness matches them...
  FrustumCut::SameFrustum = true;
  FrustumCut::SameFrame = 3;
  ZRender::DrawBuffer::AftOpaque().Clear();
  EXPECT_FALSE(block.MainCull());
  // ...and culls once more when the bake becomes ready.
  QTreeTerrainControl::RolePos = {};
  control.MainUpdate();
  EXPECT_TRUE(block.bakeRuntime->Done());
  EXPECT_EQ(block.level, 2);
  ASSERT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(Recorded()[1]->instanceCount, 4);
  // Ready and still: no cull, the same three draws.
  ZRender::DrawBuffer::AftOpaque().Clear();
  EXPECT_FALSE(block.MainCull());
  control.MainUpdate();
  ASSERT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(Recorded()[2]->instanceCount, 24);
}

TEST_F(QTreeTerrainLowMix, DirectDrawKeepsThePatchMaterialAndLeavesRingOneOut) {
  control.Initial({data});
  control.MainUpdate();  // bake and split
  ASSERT_EQ(control.blocks.front().level, 2);
  control.Draw();
  std::vector<const DrawRecord*> queued;
  engine::Player::Frame();
  for (const DrawRecord* d : TerrainDraws())
    if (d->source == engine::DrawSource::Immediate) queued.push_back(d);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0]->material.get(), material);  // not the low-mix base material
  EXPECT_EQ(queued[0]->instanceCount, 12);
  EXPECT_EQ(queued[1]->material.get(), simple);
  EXPECT_EQ(queued[1]->instanceCount, 4);
  const engine::ShaderValue* border = engine::FindValue(queued[1]->properties, "_BakeBorder");
  ASSERT_NE(border, nullptr);
  EXPECT_TRUE(Same(std::get<Vector4>(*border), {-72, -72, 152, 152}));
}

TEST(QTreeTerrainMaterials, ShadowKeywordFollowsThePipelineAsset) {
  struct Case {
    bool installed;
    bool shadows;
    int cascades;
    const char* keyword;  // nullptr: no shadow keyword
  };
  const Case cases[] = {{true, true, 1, "_MAIN_LIGHT_SHADOWS"},
                        {true, true, 4, "_MAIN_LIGHT_SHADOWS_CASCADE"},
                        {true, false, 4, nullptr},
                        {false, true, 1, nullptr}};
  for (const Case& c : cases) {
    engine::RenderPipeline::ResetForTests();
    if (c.installed) {
      engine::RenderPipelineAsset* asset = ZRender::InstallFrameworkPipeline();
      asset->supportsMainLightShadows = c.shadows;
      asset->shadowCascadeCount = c.cascades;
    }
    auto* data = engine::Object::New<QTreeTerrainData>();
    auto* mat = engine::Object::New<engine::Material>();
    auto* simple = engine::Object::New<engine::Material>();
    auto* base = engine::Object::New<engine::Material>();
    auto* bake = engine::Object::New<engine::Material>();
    data->material = mat;
    data->simpleMat = simple;
    data->simpleBase = base;
    data->bakeMat = bake;
    data->layerArgs = {{9, 8, 7, 6}};
    data->InitialMat();
    std::vector<std::string> lit = {"LIGHTMAP_ON", "_ADDITIONAL_LIGHTS"};
    std::vector<std::string> shadow;
    if (c.keyword) {
      lit.push_back(c.keyword);
      shadow.push_back(c.keyword);
    }
    EXPECT_EQ(mat->shaderKeywords(), lit) << c.cascades;
    EXPECT_EQ(simple->shaderKeywords(), shadow) << c.cascades;
    EXPECT_TRUE(base->shaderKeywords().empty());
    EXPECT_EQ(mat->GetVectorArray(engine::Shader::PropertyToID("_LayerArgs")).size(), 1u);

    data->InitialBakeMat();
    EXPECT_EQ(bake->GetVectorArray(engine::Shader::PropertyToID("_LayerArgs")).size(), 1u);
    EXPECT_TRUE(simple->IsKeywordEnabled("LIGHTMAP_ON") && simple->IsKeywordEnabled("_ADDITIONAL_LIGHTS"));
    EXPECT_TRUE(base->IsKeywordEnabled("LIGHTMAP_ON") && base->IsKeywordEnabled("_ADDITIONAL_LIGHTS"));
  }
  engine::RenderPipeline::ResetForTests();
  engine::Player::Reset();
}

TEST(QTreeTerrainMesh, PatchMeshIsTheSharedFiveByFiveGrid) {
  QTreeTerrainBlock::ResetStaticsForTests();
  engine::Mesh* mesh = QTreeTerrainBlock::CreateMesh();
  EXPECT_EQ(QTreeTerrainBlock::CreateMesh(), mesh);
  EXPECT_EQ(mesh->name(), "Terrain");
  const auto& v = mesh->vertices();
  ASSERT_EQ(v.size(), 25u);
  EXPECT_EQ(v[0], Vector3(-1, 0, -1));
  EXPECT_EQ(v[7], Vector3(0, 0, -0.5f));  // row 1, column 2
  EXPECT_EQ(v[24], Vector3(1, 0, 1));
  std::vector<float> marks;
  for (const auto& uv : mesh->uv) marks.push_back(uv.x + 10 * uv.y);
  const std::vector<float> want = {0, 1, 0, 1, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 4, 0, 3, 0, 3, 0};
  EXPECT_EQ(marks, want);
  const auto tris = mesh->GetTriangles(0);
  ASSERT_EQ(tris.size(), 96u);
  EXPECT_EQ(std::vector<int>(tris.begin(), tris.begin() + 6), (std::vector<int>{0, 5, 6, 0, 6, 1}));
  EXPECT_EQ(std::vector<int>(tris.end() - 6, tris.end()), (std::vector<int>{18, 23, 24, 18, 24, 19}));
  EXPECT_EQ(mesh->bounds().center, Vector3(0, 0, 0));
  EXPECT_EQ(mesh->bounds().size(), Vector3(200, 200, 200));
  EXPECT_EQ(mesh->uploadCount(), 1);
  EXPECT_FALSE(mesh->isReadable());
  engine::Player::Reset();
  QTreeTerrainBlock::ResetStaticsForTests();
}

}  // namespace
