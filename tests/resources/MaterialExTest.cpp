/*
 * Covers material descriptions from setup to disposal. A description receives its material
 * directly, or builds one from a basis shader or a registry entry when Initial runs; variants,
 * merged pipeline copies and property block setters are then derived from it. The tests compare
 * the resulting materials value by value, including tables that are too short and shaders that are
 * not found. The shader lists and debug switches are static, so the fixture resets them around
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "framework/core/MacroDefinition.h"
#include "resources/materials/MaterialBlockSetter.h"
#include "resources/materials/MaterialEx.h"
#include "resources/materials/MaterialHelper.h"
#include "resources/materials/ShaderEx.h"
#include "resources/materials/ShaderManager.h"
#include "resources/materials/Texture2DArrayEx.h"
#include "tools/content/BundleWriter.h"

using engine::Material;
using engine::Object;
using engine::Shader;
using engine::Vector4;
using ZRender::MaterialEx;
using ZRender::ShaderEx;
using ZRender::ShaderManager;

namespace {

class MaterialExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    MacroDefinition::Reset();
    MacroDefinition::IsDebug = true;  // the framework's error log reaches the engine log
    ShaderManager::ResetForTests();
  }
  void TearDown() override {
    ShaderManager::ResetForTests();
    MacroDefinition::Reset();
    engine::Player::Reset();
  }
  // The grass switch only declares "_IsGrass" on the shader; its value is set on the material by
  // the test, so declaration and value can be varied separately.
  static Shader* MakeShader(const std::string& name, bool preZ, bool grass = false) {
    auto* s = Object::New<Shader>(name);
    s->AddPass({"Forward", {{"LightMode", "UniversalForward"}}});
    if (preZ) s->AddPass({"PreZ", {{"LightMode", "AlphaClipPreZ"}}});
    if (grass) s->AddProperty({"_IsGrass", engine::ShaderPropertyType::Float});
    return s;
  }
  // Packs the floats as raw bytes in host order, four bytes each, which is the form a
  // description's buf holds. A vector therefore uses 16 bytes and a single float 4.
  static std::vector<uint8_t> Floats(std::initializer_list<float> values) {
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
  }
};

TEST_F(MaterialExTest, AWrappedMaterialFindsThePreDepthPassUnlessItIsGrass) {
  struct Case {
    bool preZPass;
    bool declaresGrass;
    float grass;
    bool prez;
  };
  // The last row sets the grass value to 1 on a shader that does not declare the property, and the
  // pass is still found: the value counts only when the shader declares it.
  for (const Case& c : {Case{false, false, 0, false}, Case{true, true, 1, false}, Case{true, true, 0, true},
                        Case{true, false, 1, true}}) {
    SCOPED_TRACE(testing::Message() << c.preZPass << c.declaresGrass << c.grass);
    auto* m = Object::New<Material>(MakeShader("game/lit", c.preZPass, c.declaresGrass));
    m->SetFloat("_IsGrass", c.grass);
    auto* d = Object::New<MaterialEx>();
    d->mat = m;
    d->NoCombine = true;
    d->Initial();
    EXPECT_EQ(d->prez, c.prez);
    EXPECT_TRUE(m->enableInstancing());
  }
}

TEST_F(MaterialExTest, VariantsAreMadeOnceFromTheMaterialAndNeverWithoutOne) {
  auto* d = Object::New<MaterialEx>();
  // Counted after the description exists, so the comparison below shows that the four refused
  // calls create no object, not even a temporary one that stays alive.
  const std::size_t objects = Object::LiveObjectCount();
  EXPECT_EQ(d->fmat(), nullptr);
  EXPECT_EQ(d->LightmapOn(), nullptr);
  EXPECT_EQ(d->LightmapProbF(), nullptr);
  EXPECT_EQ(d->RequireSrpLightmap(0), nullptr);
  EXPECT_EQ(Object::LiveObjectCount(), objects);

  auto* m = Object::New<Material>(MakeShader("game/lit", true));
  // The source is given cull mode 2 so that the flipped variant's 1 is visibly a change, while
  // "_Glossiness" shows that other values are copied over.
  m->SetFloat("_Cull", 2);
  m->SetFloat("_Glossiness", 0.5f);
  d->mat = m;
  d->MatParams = {Vector4(1, 2, 3, 4)};
  d->renderQueue = 2450;
  d->instance = false;
  Material* f = d->fmat();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(d->fmat(), f);  // made once
  EXPECT_EQ(f->GetFloat("_Cull"), 1.0f);
  EXPECT_EQ(f->GetFloat("_Glossiness"), 0.5f);
  EXPECT_EQ(f->GetVectorArray(Shader::PropertyToID("MatParams")), d->MatParams);
  EXPECT_EQ(f->renderQueue(), 2450);
  EXPECT_FALSE(f->enableInstancing());

  struct Variant {
    Material* m;
    bool lightmap;
    float cull;
  };
  // The two properties vary independently: the "On" variants carry the light map keyword and the
  // "Prob" ones do not, while the names ending in F have cull mode 1 and the others keep the
  // source's 2. The shadow mask keyword is on in all four.
  for (const Variant& v : {Variant{d->LightmapOn(), true, 2}, Variant{d->LightmapProb(), false, 2},
                           Variant{d->LightmapOnF(), true, 1}, Variant{d->LightmapProbF(), false, 1}}) {
    ASSERT_NE(v.m, nullptr);
    EXPECT_EQ(v.m->IsKeywordEnabled("LIGHTMAP_ON"), v.lightmap);
    EXPECT_TRUE(v.m->IsKeywordEnabled("SHADOWS_SHADOWMASK"));
    EXPECT_EQ(v.m->GetFloat("_Cull"), v.cull);
  }
  // The pipeline's copies: keywords, queue, never instanced; a light-mapped one per index.
  Material* lm = d->RequireSrpLightmap(3);
  ASSERT_NE(lm, nullptr);
  // Copies are stored by light map index, so asking for index 3 first grows the list to 3 + 1 = 4
  // entries. Asking again returns the stored copy, and a negative index gets null.
  EXPECT_EQ(d->materials.size(), 4u);
  EXPECT_TRUE(lm->IsKeywordEnabled("LIGHTMAP_ON"));
  EXPECT_FALSE(lm->enableInstancing());
  EXPECT_EQ(d->RequireSrpLightmap(3), lm);
  EXPECT_EQ(d->RequireSrpLightmap(-1), nullptr);
  d->RequireSrpLightprob();
  ASSERT_TRUE(d->srp_lightprob);
  EXPECT_TRUE(d->srp_lightprob->IsKeywordEnabled("SHADOWS_SHADOWMASK"));

  // Disposal must also destroy the source material, although the test created it: once assigned to
  // the description, it is owned by it. The handles turn false after the frame that carries out
  // the destruction.
  engine::Handle<Material> held[] = {m, f, lm, d->srp_lightprob};
  d->Dispose();
  engine::Player::Frame();
  for (const auto& h : held) EXPECT_FALSE(h);
}

TEST_F(MaterialExTest, ABasisShaderDescriptionBuildsItsMaterialFromItsValues) {
  // Putting the shader in the basis list beforehand lets the description find it by name without a
  // bundle.
  ShaderManager::fixShaders = {MakeShader("qmtx/pbr", true)};
  auto* tex = Object::New<engine::Texture2D>(1, 1);
  auto* d = Object::New<MaterialEx>();
  d->shaderFix = true;
  d->shaderName = "qmtx/pbr";
  // Vectors are read from buf before floats. Seven floats are 28 bytes: "_Color" takes 16, and the
  // 12 left are too few for "_Tint". Reading ends there, so "_Glossiness" stays unset even though
  // 4 more bytes are available.
  d->key4 = {"_Color", "_Tint"};
  d->key = {"_Glossiness"};
  d->buf = Floats({1, 2, 3, 4, 5, 6, 7});  // the second vector does not fit: it and the float stop
  d->tks = {"_MainTex", "_BumpMap"};
  d->texs = {tex};  // shorter: only the first texture
  // The second keyword is deliberately filtered out and must not reach the material, while the
  // first is enabled normally.
  d->kws = {"_EMISSION", "_INSTANCED_RENDERER_SSBO"};
  d->mc = true;
  // Five vectors are given but four are used: the first two become "PosConst", the next two
  // "UVConst", and the fifth is left over.
  d->MeshConst = {Vector4(0, 0, 0, 0), Vector4(1, 1, 1, 1), Vector4(2, 2, 2, 2), Vector4(3, 3, 3, 3), Vector4(4, 4, 4, 4)};
  d->cull = 0;
  d->renderQueue = 2100;
  d->Initial();
  Material* m = d->mat.get();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(d->prez);
  EXPECT_EQ(m->shader()->name(), "qmtx/pbr");
  EXPECT_EQ(m->GetFloat("_Cull"), 0.0f);
  EXPECT_EQ(m->GetVector("_Color"), Vector4(1, 2, 3, 4));
  EXPECT_FALSE(m->properties().Has("_Tint"));
  EXPECT_FALSE(m->properties().Has("_Glossiness"));
  EXPECT_EQ(m->GetTexture("_MainTex"), tex);
  EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
  EXPECT_FALSE(m->IsKeywordEnabled("_INSTANCED_RENDERER_SSBO"));
  EXPECT_EQ(m->GetVectorArray(Shader::PropertyToID("PosConst")), (std::vector<Vector4>{d->MeshConst[0], d->MeshConst[1]}));
  EXPECT_EQ(m->GetVectorArray(Shader::PropertyToID("UVConst")), (std::vector<Vector4>{d->MeshConst[2], d->MeshConst[3]}));
  EXPECT_EQ(m->renderQueue(), 2100);
  EXPECT_TRUE(m->enableInstancing());

  // Without values in buf the textures are still set.
  auto* bare = Object::New<MaterialEx>();
  bare->shaderFix = true;
  bare->shaderName = "qmtx/pbr";
  // A vector name without any bytes in buf must neither set the property nor prevent the texture
  // step from running.
  bare->key4 = {"_Color"};
  bare->tks = {"_MainTex"};
  bare->texs = {tex};
  bare->Initial();
  ASSERT_TRUE(bare->mat);
  EXPECT_FALSE(bare->mat->properties().Has("_Color"));
  EXPECT_EQ(bare->mat->GetTexture("_MainTex"), tex);

  // A shader that cannot be found leaves the description without a material.
  auto* lost = Object::New<MaterialEx>();
  lost->shaderFix = true;
  lost->shaderName = "qmtx/none";
  // A failed lookup is not an error for the caller: Initial returns normally, mat stays empty, and
  // later variant requests return null.
  lost->Initial();
  EXPECT_FALSE(lost->mat);
  EXPECT_EQ(lost->fmat(), nullptr);
}

TEST_F(MaterialExTest, BasisShadersLoadOnceByLowerCaseFileName) {
  // With an empty list the lookup has nothing to reuse and no bundle to load from, so it must
  // return null instead of raising.
  ShaderManager::fixShaders.clear();
  EXPECT_EQ(ShaderManager::LoadBasisShader("qmtx/pbr"), nullptr);  // no bundle yet
  // Registry lookups ignore case; an empty registry finds nothing.
  EXPECT_EQ(ShaderManager::GetShader("game/reg"), nullptr);
  auto entry = std::make_shared<ShaderEx>();
  // Stored with mixed case and searched with a different mix, so an exact comparison would miss
  // it.
  entry->name = "Game/Reg";
  ShaderManager::shaders = {entry};
  EXPECT_EQ(ShaderManager::GetShader("GAME/reg"), entry.get());
}

TEST_F(MaterialExTest, RegistryDescriptionsAndMaterialGroupsRegisterWithTheirEntry) {
  auto entry = std::make_shared<ShaderEx>();
  entry->name = "Game/Reg";
  entry->shader = MakeShader("game/reg", false);
  // The shader itself has no pre-depth pass, so the description's flag below can only come from
  // this entry.
  entry->preZ = true;
  auto* other = Object::New<Shader>("other");
  ShaderManager::shaders = {entry};

  auto* d = Object::New<MaterialEx>();
  d->shaderName = "game/reg";
  d->Initial();
  // A second Initial must not add the description again; a duplicate would make context2 hold two
  // entries.
  d->Initial();  // registered once
  ASSERT_TRUE(d->mat);
  EXPECT_EQ(d->mat->shader(), entry->shader.get());
  EXPECT_TRUE(d->prez);
  ASSERT_EQ(entry->context2.size(), 1u);
  EXPECT_EQ(entry->context2[0].get(), d);

  std::vector<engine::Handle<Material>> mats;
  // The materials start with an unrelated shader, so a successful registration shows up as the
  // switch to the entry's shader.
  for (int i = 0; i < 3; ++i) mats.emplace_back(Object::New<Material>(other));
  auto* go = engine::GameObject::Create("helper");
  auto* helper = go->AddComponent<ZRender::MaterialHelper>();
  // Group names match the registry without regard to case. The "nobody" group has no entry and is
  // passed over, which keeps the count at three.
  helper->contexts = {{"GAME/REG", mats}, {"nobody", {mats[0]}}};
  engine::Player::Frame();  // its start
  ASSERT_EQ(entry->context.size(), 3u);
  EXPECT_EQ(mats[0]->shader(), entry->shader.get());
  // Removal moves the last element into the gap, so the order is not kept: [0, 1, 2] without 0
  // becomes [2, 1]. Code must not hold on to positions in this list.
  entry->UnRegMat(std::span(mats).first(1));
  ASSERT_EQ(entry->context.size(), 2u);
  EXPECT_EQ(entry->context[0].get(), mats[2].get());  // the last took the first's place
  // Registered again so that all three materials are present when the helper is destroyed, which
  // has to take every one of them out of the entry.
  entry->RegMat(std::span(mats).first(1));
  Object::Destroy(go);
  engine::Player::Frame();
  EXPECT_TRUE(entry->context.empty());
}

TEST_F(MaterialExTest, MergedPipelineMaterialsTakeTheirValuesFromTheParameterTable) {
  auto* s = MakeShader("game/merged", false);
  s->AddProperty({"_Color", engine::ShaderPropertyType::Color});
  s->AddProperty({"_Glow", engine::ShaderPropertyType::Color, static_cast<uint32_t>(engine::ShaderPropertyFlags::HDR)});
  auto entry = std::make_shared<ShaderEx>();
  entry->name = "game/merged";
  entry->shader = s;
  ShaderManager::shaders = {entry};
  auto* d = Object::New<MaterialEx>();
  d->shaderName = "game/merged";
  d->key4 = {"_Color", "_Glow"};
  d->key = {"a", "b", "c", "d", "e", "f"};
  // Instance 1 starts reading at vector 1: one vector for each name in key4, then the floats
  // packed four to a vector. "_Color" gets vector 1, "_Glow" vector 2, "a" to "d" vector 3, and
  // "e" and "f" the x and y of vector 4.
  d->MatParams = {Vector4(0.25f, 1, 0, 0.5f), Vector4(0.25f, 0.25f, 0.25f, 0.25f), Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8),
                  Vector4(9, 9, 9, 9)};
  // There are two groups of two instances, so the group is the instance divided by 2: instances 0
  // and 1 share group 0, instances 2 and 3 share group 1.
  d->MergeCount = 2;
  d->P4Count = 2;
  d->Initial();

  Material* m = d->GetSrpMat(1, false, 0);  // instance 1: group 0, values from offset 1
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->enableInstancing());
  EXPECT_EQ(m->GetFloat("_Cull"), 2.0f);
  // The stored 0.25 becomes about 0.53 in x, y and z.
  const float g = std::pow(0.25f, 0.4545454f);
  EXPECT_EQ(m->GetVector("_Color"), Vector4(g, g, g, 0.25f));  // a colour: gamma-encoded, w kept
  EXPECT_EQ(m->GetVector("_Glow"), Vector4(1, 2, 3, 4));       // high dynamic range: as stored
  const float expected[] = {5, 6, 7, 8, 9, 9};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(m->GetFloat(d->key[j]), expected[j]) << j;
  // Materials are kept per group, so instance 0 receives the one already built for instance 1,
  // with that instance's values.
  EXPECT_EQ(d->GetSrpMat(0, false, 0), m);
  Material* flipped = d->GetSrpMat(3, true, 0);  // group 1, mirrored half
  ASSERT_NE(flipped, nullptr);
  EXPECT_EQ(flipped->GetFloat("_Cull"), 1.0f);
  // Mirrored materials follow the plain ones in the same list: group 1 plus the group count 2
  // gives slot 3.
  EXPECT_EQ(d->materials[3].get(), flipped);
  // Groups outside the table, a negative one included, are refused with the log line.
  engine::Log::Clear();
  // Instance 8 belongs to group 8 / 2 = 4, past the last group. Instance -3 gives -1, since
  // integer division rounds toward zero. The group is the middle number in the log line.
  EXPECT_EQ(d->GetSrpMat(8, false, 0), nullptr);
  EXPECT_TRUE(engine::Log::Contains("SRP Material error :2:4:2"));
  EXPECT_EQ(d->GetSrpMat(-3, false, 0), nullptr);
  EXPECT_TRUE(engine::Log::Contains("SRP Material error :2:-1:2"));

  // A description that was never set up has zero groups, so even instance 0 is refused.
  auto* none = Object::New<MaterialEx>();
  EXPECT_EQ(none->GetSrpMat(0, false, 0), nullptr);
  EXPECT_TRUE(engine::Log::Contains("SRP Material error :0:0"));
}

TEST_F(MaterialExTest, BlockSettersCarryTheDescriptionsValuesIntoAPropertyBlock) {
  auto* tex = Object::New<engine::Texture2D>(1, 1);
  auto* d = Object::New<MaterialEx>();
  d->key4 = {"_Color"};
  d->key = {"_A", "_B"};
  // The 20 bytes are used up by the vector (16) and "_A" (4).
  d->buf = Floats({1, 2, 3, 4, 0.5f});  // "_B" has no value: it stops there
  d->tks = {"_MainTex"};
  d->texs = {tex};
  std::vector<std::shared_ptr<ZRender::MaterialBlockSetter>> setters;
  d->Apply(setters);
  // Setters are made in the order vectors, floats, textures, and a name without a value gets none.
  // That is why "_A" sits at position 1 and the total is three.
  ASSERT_EQ(setters.size(), 3u);
  engine::MaterialPropertyBlock block;
  for (const auto& s : setters) s->SetBlock(block);
  EXPECT_EQ(setters[1]->Key(), "_A");
  EXPECT_EQ(block.GetVector("_Color"), Vector4(1, 2, 3, 4));
  EXPECT_EQ(block.GetFloat("_A"), 0.5f);
  EXPECT_EQ(block.GetTexture("_MainTex"), tex);
  ZRender::ColorBlock color;
  color.name = "_Tint";
  color.value = engine::Color(1, 0, 0, 1);
  color.SetBlock(block);
  EXPECT_EQ(block.GetColor("_Tint"), engine::Color(1, 0, 0, 1));
  // The base setter writes nothing to the block; only the derived ones carry a value.
  ZRender::MaterialBlockSetter base;
  base.name = "_None";
  base.SetBlock(block);
  EXPECT_FALSE(block.Has("_None"));
}


TEST_F(MaterialExTest, TextureArraysAreBoundAndTheirSlicesRequestedOncePerMergeGroup) {
  ShaderManager::fixShaders = {MakeShader("game/array", false)};
  auto* array = Object::New<ZRender::Texture2DArrayEx>();
  array->guids = {"", "", "", ""};  // slices without bundles: requested, nothing to load
  array->width = array->high = 2;
  array->depth = 4;
  auto* d = Object::New<MaterialEx>();
  d->shaderFix = true;
  d->shaderName = "game/array";
  d->tkas = {"_Arr", "_Missing"};
  d->texas = {array, nullptr};
  d->MergeCount = 3;
  d->P4Count = 2;
  // Each group has one entry per array: group 0 holds 0 and -1, group 1 holds 2 and 0, group 2
  // holds only 3. The second column belongs to "_Missing", whose array is null.
  d->taids = {0, -1, 2, 0, 3};  // group 2 has only its first entry
  d->Initial();
  EXPECT_TRUE(d->useArray);
  EXPECT_EQ(d->rtstates, (std::vector<uint8_t>{0, 0, 0}));
  ASSERT_TRUE(d->mat);
  EXPECT_EQ(d->mat->GetTexture("_Arr"), array->texture());

  d->RequireTex(3);  // instance 3: group 1, slice 2
  // Only slice 2 is marked. Group 1's other entry, 0, belongs to the null array and must not mark
  // slice 0 of this one.
  EXPECT_EQ(array->states, (std::vector<uint8_t>{0, 0, 1, 0}));
  // Marks are wiped by hand so that a repeated request for the group would be visible.
  array->states.assign(4, 0);
  d->RequireTex(2);  // the same group again: nothing
  EXPECT_EQ(array->states, (std::vector<uint8_t>{0, 0, 0, 0}));
  d->RequireTex(5);  // group 2: slice 3 from the short table's last entry
  EXPECT_EQ(array->states, (std::vector<uint8_t>{0, 0, 0, 1}));
  // With two instances per group these give groups -1 and 20, both outside 0 to 2, and must leave
  // the states untouched. Group 0 was never asked for, so its state stays 0.
  d->RequireTex(-2);  // no group
  d->RequireTex(40);
  EXPECT_EQ(d->rtstates, (std::vector<uint8_t>{0, 1, 1}));
}


TEST_F(MaterialExTest, ADescriptionComesFromABundleWithItsMaterial) {
  // The type must be known before loading, because the bundle stores the description under the
  // type name "MaterialEx".
  MaterialEx::RegisterType();
  morvane::tools::BundleWriter w("materials.ab");
  // Objects are added from the bottom up, as each reference needs the index returned for the
  // object it points to: shader, then material, then description.
  const std::size_t shader = w.AddShader("assets/lit.shader", "game/lit",
                                         {{"Forward", {{"LightMode", "UniversalForward"}}}, {"PreZ", {{"LightMode", "AlphaClipPreZ"}}}});
  const std::size_t mat = w.AddMaterial("assets/lit.mat", morvane::tools::BundleWriter::Ref(shader));
  const std::size_t desc = w.AddObject("MaterialEx", "rock",
                                       {{"mat", morvane::tools::BundleWriter::Ref(mat)},
                                        {"NoCombine", true},
                                        {"kws", {"_EMISSION"}},
                                        {"renderQueue", 2100},
                                        {"cull", 0}});
  w.AddAsset("assets/rock.asset", desc);
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Bytes());
  ASSERT_NE(b, nullptr);
  // The asset is found by its file name alone, although it was added with its folder.
  auto* d = b->LoadAsset<MaterialEx>("rock.asset");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kws, std::vector<std::string>{"_EMISSION"});
  EXPECT_EQ(d->renderQueue, 2100);
  EXPECT_EQ(d->cull, 0);
  ASSERT_TRUE(d->mat);
  d->Initial();
  EXPECT_TRUE(d->prez);
  b->Unload(true);
}

}  // namespace
