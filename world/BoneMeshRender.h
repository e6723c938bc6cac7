#pragma once
// A crowd of up to 63 identical animated members drawn as one instanced draw of one mesh: the
// material's shader plays the baked animation by the per-instance frame number "_Frame", and
// each float and vector property the members set goes along as a per-instance array named after
// it. Members (BoneMeshEntity) hold slots; the renderer keeps the clip and bone tables and the
// per-slot property values, and draws once per frame at the pipeline's begin-frame event.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/BoneInfo.h"
#include "world/ClipInfo.h"
#include "world/CustomRender.h"
#include "world/EntityCache.h"
#include "world/FloatPropertyBuffer.h"
#include "world/TransData.h"
#include "world/VectorPropertyBuffer.h"

namespace ZRender {

class BoneMeshEntity;

class BoneMeshRender : public CustomRender {
 public:
  static constexpr int32_t MAX_COUNT = 63;

  engine::Vector3 eulerAngles{};
  engine::Vector3 lossyScale{1.0f, 1.0f, 1.0f};
  engine::Handle<engine::Texture> AniTexture;
  int32_t BoneCount = 0;
  int32_t aniFrameRate = 60;
  std::vector<ClipInfo> clips;
  std::vector<BoneInfo> bones;
  engine::MaterialPropertyBlock propertyBlock;
  std::vector<engine::Matrix4x4> matrices;
  std::vector<engine::Matrix4x4> matricBuffer;
  std::vector<float> frames;
  EntityCache<engine::Handle<BoneMeshEntity>> cache{MAX_COUNT};
  engine::Vector3 extent{};
  std::string defAnimation = "idle";
  std::vector<FloatPropertyBuffer> floatProperties;
  std::vector<VectorPropertyBuffer> vectorProperties;
  std::vector<TransData> buffer1;
  std::vector<TransData> buffer2;
  int32_t mainFrame = 0;
  int32_t subFrame = 0;

  void Awake() override;

  // The material shader's index of the property; -1 without material or shader.
  int32_t GetPropertyIndex(const std::string& name) const;
  // The first clip of that name, null when there is none.
  const ClipInfo* FindClip(const std::string& name) const;
  // A new member under this renderer playing defAnimation, or null when every slot is taken.
  BoneMeshEntity* CreateNew(const std::string& name);
  void Add(BoneMeshEntity* entity);
  void Remove(BoneMeshEntity* entity);
  void ReCollection();
  int32_t ChildCount() const { return cache.Length; }

  void Draw() override;
  void DrawRenderers(engine::CommandBuffer&, engine::RenderingData&) override {}
  void Cull() override;

  // Per-slot values (a negative slot reads the property's default).
  float GetFloat(int32_t slot, const std::string& key) const;
  float GetFloat(int32_t slot, int32_t propertyIndex) const;
  void SetFloat(int32_t slot, const std::string& key, float value);
  void SetFloat(int32_t slot, int32_t propertyIndex, float value);
  engine::Color GetColor(int32_t slot, const std::string& key) const;
  void SetVector(int32_t slot, const std::string& key, const engine::Vector4& value);
  void SetVector(int32_t slot, int32_t propertyIndex, const engine::Vector4& value);

  static void RegisterType();

 private:
  void WriteDefaults(int32_t slot);
  void Flush(int32_t count, int layer);
  std::string ShaderPropertyName(int32_t propertyIndex) const;
  engine::Vector4 MaterialVector(const std::string& key) const;
};

}  // namespace ZRender
