/*
 * Exercises how shader properties are named, stored, defaulted, copied and merged, through
 * Material, MaterialPropertyBlock and the ShaderPropertyStore merge. Names become integer ids
 * through Shader::PropertyToID, and values are looked up by name or by id. A shader contributes
 * declarations and a default render queue, while values live in the material or block. The ids are
 * shared by the whole process, so the id test uses names of its own.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

using namespace engine;

namespace {

class MaterialTest : public ::testing::Test {
 protected:
  void TearDown() override { Player::Reset(); }
  // Declares one main colour, one HDR colour and one texture. The queue of 2450 is what a material
  // without its own queue reports.
  static Shader* LitShader() {
    auto* s = Object::New<Shader>("Test/Lit");
    s->AddProperty({"_Color", ShaderPropertyType::Color, static_cast<uint32_t>(ShaderPropertyFlags::MainColor)});
    s->AddProperty({"_EmissionColor", ShaderPropertyType::Color, static_cast<uint32_t>(ShaderPropertyFlags::HDR)});
    s->AddProperty({"_MainTex", ShaderPropertyType::Texture});
    s->setRenderQueue(2450);
    return s;
  }
};

TEST_F(MaterialTest, PropertyIdsFollowFirstUseAndStay) {
  const int a = Shader::PropertyToID("_MaterialTestFirst");
  const int b = Shader::PropertyToID("_MaterialTestSecond");
  // Consecutive ids hold only if nothing has used either name earlier and no other name is
  // registered between the two calls.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(Shader::PropertyToID("_MaterialTestFirst"), a);
  EXPECT_LT(b, Shader::MaxPropertyIDs);
  EXPECT_EQ(Shader::IDToName(b), "_MaterialTestSecond");
  EXPECT_EQ(Shader::IDToName(-1), "");
}

TEST_F(MaterialTest, DeclaredPropertiesQueueAndHdrFlagComeFromTheShader) {
  Shader* shader = LitShader();
  auto* m = Object::New<Material>(shader);
  EXPECT_TRUE(m->HasProperty("_Color"));
  EXPECT_TRUE(m->HasProperty(Shader::PropertyToID("_MainTex")));
  m->SetFloat("_Undeclared", 2.0f);  // a value without a declaration is kept but not declared
  EXPECT_FALSE(m->HasProperty("_Undeclared"));
  EXPECT_EQ(m->GetFloat("_Undeclared"), 2.0f);
  EXPECT_TRUE(shader->IsHDRProperty("_EmissionColor"));
  EXPECT_FALSE(shader->IsHDRProperty("_Color"));
  EXPECT_EQ(m->renderQueue(), 2450);
  m->setRenderQueue(3000);
  EXPECT_EQ(m->renderQueue(), 3000);
  // Setting -1 removes the material's own queue, so the shader's 2450 shows through again.
  m->setRenderQueue(-1);
  EXPECT_EQ(m->renderQueue(), 2450);
  // Without a shader there are no declarations, so the query answers false.
  EXPECT_FALSE(Object::New<Material>(nullptr)->HasProperty("_Color"));
}

TEST_F(MaterialTest, ACopyTakesEverythingAndThenGoesItsOwnWay) {
  auto* tex = Object::New<Texture2D>(2, 2);
  auto* m = Object::New<Material>(LitShader());
  m->setName("hero");
  m->SetColor("_Color", Color(1, 0, 0, 1));
  m->SetTexture("_MainTex", tex);
  m->SetTextureScale("_MainTex", {2, 3});
  m->SetTextureOffset("_MainTex", {0.5f, 0.25f});
  m->SetVectorArray("_Points", {Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8)});
  m->EnableKeyword("_FOG");
  // Enabled twice on purpose: the copy's keyword list below must hold _FOG once.
  m->EnableKeyword("_FOG");
  m->setEnableInstancing(true);
  m->setDoubleSidedGI(true);
  m->SetShaderPassEnabled("ShadowCaster", false);

  // Passing a material instead of a shader selects the copying constructor.
  auto* copy = Object::New<Material>(*m);
  EXPECT_EQ(copy->name(), "hero");
  EXPECT_EQ(copy->shader(), m->shader());
  EXPECT_EQ(copy->GetTexture("_MainTex"), tex);
  EXPECT_EQ(copy->GetTextureScale(Shader::PropertyToID("_MainTex")), Vector2(2, 3));
  EXPECT_EQ(copy->GetTextureOffset(Shader::PropertyToID("_MainTex")), Vector2(0.5f, 0.25f));
  EXPECT_EQ(copy->GetVectorArray(Shader::PropertyToID("_Points")).size(), 2u);
  EXPECT_EQ(copy->shaderKeywords(), std::vector<std::string>{"_FOG"});
  EXPECT_TRUE(copy->enableInstancing());
  EXPECT_TRUE(copy->doubleSidedGI());
  EXPECT_FALSE(copy->GetShaderPassEnabled("shadowcaster"));  // pass switches ignore case
  EXPECT_TRUE(copy->GetShaderPassEnabled("UniversalForward"));

  // Writes to the copy must not reach the source, which still has to be red with _FOG on.
  copy->SetColor("_Color", Color(0, 1, 0, 1));
  copy->DisableKeyword("_FOG");
  EXPECT_EQ(m->GetColor("_Color"), Color(1, 0, 0, 1));
  EXPECT_TRUE(m->IsKeywordEnabled("_FOG"));
  EXPECT_FALSE(copy->IsKeywordEnabled("_FOG"));
}

TEST_F(MaterialTest, ValuesReadAcrossTheirCloseKindsAndDefaults) {
  MaterialPropertyBlock b;
  b.SetInt("_Count", 3);
  b.SetColor("_Tint", Color(0.1f, 0.2f, 0.3f, 0.4f));
  // An int can be read as a float, and a colour as a vector in r, g, b, a order.
  EXPECT_EQ(b.GetFloat("_Count"), 3.0f);
  EXPECT_EQ(b.GetVector("_Tint"), Vector4(0.1f, 0.2f, 0.3f, 0.4f));
  // Missing values read as neutral ones: the identity matrix, no texture and a scale of 1, so an
  // unset scale leaves coordinates unchanged.
  EXPECT_EQ(b.GetMatrix("_Missing"), Matrix4x4::identity);
  EXPECT_EQ(b.GetTexture("_Missing"), nullptr);
  EXPECT_EQ(b.GetTextureScale(Shader::PropertyToID("_Missing")), Vector2(1, 1));
  b.SetFloat(-1, 5.0f);  // a refused id is ignored
  // Only _Count and _Tint are stored; neither the reads of _Missing nor the write to id -1 added
  // an entry.
  EXPECT_EQ(b.values().size(), 2u);
}

TEST_F(MaterialTest, MergeLaysTheBlockOverTheMaterialInIdOrder) {
  ShaderPropertyStore base;
  base.SetFloat("_MergeA", 1.0f);
  base.SetFloat("_MergeB", 2.0f);
  ShaderPropertyStore over;
  // _MergeB is in both stores, so the overlay's 20 must replace the base's 2, giving three entries
  // and not four.
  over.SetFloat("_MergeB", 20.0f);
  over.SetFloat("_MergeC", 30.0f);
  const PropertySnapshot merged = ShaderPropertyStore::Merge(base, &over);
  ASSERT_EQ(merged.size(), 3u);
  // Strictly rising ids also prove that no id occurs twice.
  for (std::size_t i = 1; i < merged.size(); ++i) EXPECT_LT(merged[i - 1].first, merged[i].first);
  EXPECT_EQ(std::get<float>(*FindValue(merged, "_MergeA")), 1.0f);
  EXPECT_EQ(std::get<float>(*FindValue(merged, "_MergeB")), 20.0f);
  EXPECT_EQ(std::get<float>(*FindValue(merged, "_MergeC")), 30.0f);
  // With no overlay the result is the base's values unchanged.
  EXPECT_EQ(ShaderPropertyStore::Merge(base, nullptr), base.values());
}

}  // namespace
