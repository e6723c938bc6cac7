#pragma once
// One member of a crowd: plays its renderer's clips by name, advances its frame each frame and
// forwards its per-member property values to its renderer's slot. A member without a slot (or
// without a renderer) draws nothing and reads defaults.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimatorUpdateMode.h"
#include "engine/core/Component.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Color.h"
#include "resources/materials/MaterialBlockSetter.h"
#include "world/ClipInfo.h"

namespace ZRender {

class BoneMeshRender;
struct BoneInfo;

class BoneMeshEntity final : public engine::Behaviour {
 public:
  int32_t ID = -1;
  std::string animationName = "idle";
  bool playing = false;
  float playTime = 0.0f;
  float allTime = 0.0f;
  int32_t curFrame = 0;
  engine::Handle<engine::Material> effectMaterial;
  ClipInfo currentClip;
  bool hasClip = false;  // whether currentClip came from the renderer's table
  engine::Handle<BoneMeshRender> Render;
  engine::Handle<engine::Transform> Trans;
  std::function<void(BoneMeshEntity*)> PlayCompelete;
  bool OnStartPlay = true;
  engine::AnimatorUpdateMode updateMode = engine::AnimatorUpdateMode::Normal;
  float speed = 1.0f;
  std::vector<std::unique_ptr<MaterialBlockSetter>> materialBlocks;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;

  void Play(const std::string& name);
  // The renderer's clip at that index; an index outside the clips does nothing.
  void Play(int32_t index);
  void Pause() { playing = false; }

  engine::Color GetColor(const std::string& key) const;
  void SetColor(const std::string& key, const engine::Color& colour);
  void SetColor(int32_t propertyIndex, const engine::Color& colour);
  float GetFloat(const std::string& key) const;
  void SetFloat(const std::string& key, float value);
  void SetFloat(int32_t propertyIndex, float value);
  engine::Texture* GetTexture(const std::string& key) const;
  void SetTexture(const std::string& key, engine::Texture* texture);
  void RemoveProperty(const std::string& key);
  void ClearProperty() { materialBlocks.clear(); }
  // Tweens the float property with that index from its current value to `end`; the tween's
  // target is this member, so disabling or destroying it ends its own tweens only.
  void DOFloat(float end, int32_t propertyIndex, float duration);

  const std::vector<ClipInfo>* animationClips() const;
  const std::vector<BoneInfo>* boneDatas() const;

  static void RegisterType();

 private:
  void LeaveSlot(bool clearID);
};

}  // namespace ZRender
