// A property store keeps the storage of cleared arrays for the arrays set after the clear; the
// values it shows are only those set since.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Shader.h"

using namespace engine;

namespace {

TEST(ShaderValuesTest, AClearedStoreShowsOnlyValuesSetAfterTheClear) {
  const int a = Shader::PropertyToID("_StoreA");
  const int b = Shader::PropertyToID("_StoreB");
  const int c = Shader::PropertyToID("_StoreC");
  MaterialPropertyBlock block;
  const std::vector<Vector4> three = {Vector4(1, 1, 1, 1), Vector4(2, 2, 2, 2), Vector4(3, 3, 3, 3)};
  block.SetVectorArray(a, three);
  block.SetFloatArray(b, std::vector<float>{1, 2, 3, 4});
  block.SetMatrixArray(c, std::vector<Matrix4x4>{Matrix4x4::identity});
  block.Clear();
  EXPECT_TRUE(block.empty());
  EXPECT_FALSE(block.Has(a));

  // Arrays set after the clear, each from a different kind of source, into ids that held
  // other kinds before it.
  const std::vector<float> floats = {5, 6};
  block.SetFloatArray(a, floats);
  block.SetVectorArray(b, three.data() + 1, 2);
  block.SetVectorArray(c, std::vector<Vector4>{});
  ASSERT_EQ(block.values().size(), 3u);
  EXPECT_EQ(block.GetFloatArray(a), floats);
  EXPECT_EQ(block.GetVectorArray(b), (std::vector<Vector4>{three[1], three[2]}));
  EXPECT_EQ(KindOf(*block.Find(c)), ShaderValueKind::VectorArray);
  EXPECT_TRUE(block.GetVectorArray(c).empty());

  // An array set again over one of the same kind, shorter: only the new values.
  block.SetVectorArray(b, three.data(), 1);
  EXPECT_EQ(block.GetVectorArray(b), std::vector<Vector4>{three[0]});

  // A copy holds the values only: clearing and refilling either leaves the other as it was.
  MaterialPropertyBlock copy = block;
  block.Clear();
  block.SetFloatArray(a, std::vector<float>{9});
  EXPECT_EQ(copy.GetFloatArray(a), floats);
  EXPECT_EQ(copy.GetVectorArray(b), std::vector<Vector4>{three[0]});
  copy.Clear();
  copy.SetVectorArray(c, three);
  EXPECT_EQ(block.GetFloatArray(a), std::vector<float>{9});
  EXPECT_FALSE(block.Has(c));
}

}  // namespace
