#include "world/bigworld/MaterialExtraData.h"

#include <exception>
#include <string>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Log.h"

namespace engine {

template <>
struct FieldCodec<ZRender::FloatBufferData> {
  static std::string Name() { return "FloatBufferData"; }
  static nlohmann::json ToJson(const ZRender::FloatBufferData& v) {
    return {{"key", v.key},
            {"datas", v.datas},
            {"DataID", v.DataID},
            {"mats", FieldCodec<std::vector<Handle<Material>>>::ToJson(v.mats)}};
  }
  static ZRender::FloatBufferData FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a float block");
    ZRender::FloatBufferData v;
    if (auto it = j.find("key"); it != j.end()) v.key = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("DataID"); it != j.end()) v.DataID = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("mats"); it != j.end())
      v.mats = FieldCodec<std::vector<Handle<Material>>>::FromJson(*it);
    return v;
  }
};

template <>
struct FieldCodec<ZRender::Float4BufferData> {
  static std::string Name() { return "Float4BufferData"; }
  static nlohmann::json ToJson(const ZRender::Float4BufferData& v) {
    return {{"key", v.key},
            {"datas", FieldCodec<std::vector<Vector4>>::ToJson(v.datas)},
            {"mats", FieldCodec<std::vector<Handle<Material>>>::ToJson(v.mats)},
            {"DataID", v.DataID}};
  }
  static ZRender::Float4BufferData FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a vector block");
    ZRender::Float4BufferData v;
    if (auto it = j.find("key"); it != j.end()) v.key = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("DataID"); it != j.end()) v.DataID = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("mats"); it != j.end())
      v.mats = FieldCodec<std::vector<Handle<Material>>>::FromJson(*it);
    return v;
  }
};

}  // namespace engine

namespace ZRender {

void FloatBufferData::Initial(morvane::Data::Extension::ArrayBuffer& table) {
  auto entry = table.Get<float>(DataID);
  if (!entry) return;
  datas.assign(entry->begin(), entry->end());
  for (const auto& m : mats)
    if (engine::Material* mat = m.get()) mat->SetFloatArray(key, datas);
}

void Float4BufferData::Initial(morvane::Data::Extension::ArrayBuffer& table) {
  auto entry = table.Get<engine::Vector4>(DataID);
  if (!entry) return;
  datas.assign(entry->begin(), entry->end());
  for (const auto& m : mats)
    if (engine::Material* mat = m.get()) mat->SetVectorArray(key, datas);
}

void MaterialExtraData::Initial() {
  engine::TextAsset* text = Data.get();
  if (!text) return;
  const std::vector<uint8_t> bytes = text->bytes();
  morvane::Data::Extension::ArrayBuffer table;
  try {
    table.Read(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("material data '") + name() + "' cannot be read: " + e.what());
    return;
  }
  auto each = [this](auto& block, auto& tab) {
    try {
      block.Initial(tab);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("material data '") + name() + "' block '" + block.key +
                         "' skipped: " + e.what());
    }
  };
  for (auto& b : floatBuffers) each(b, table);
  for (auto& b : float4Buffers) each(b, table);
}

void MaterialExtraData::RegisterType() {
  if (engine::TypeRegistry::Find("MaterialExtraData")) return;
  engine::TypeBuilder<MaterialExtraData, engine::DataAsset>("MaterialExtraData", "DataAsset")
      .Field("floatBuffers", &MaterialExtraData::floatBuffers)
      .Field("float4Buffers", &MaterialExtraData::float4Buffers)
      .Field("Data", &MaterialExtraData::Data, "TextAsset")
      .Register();
  engine::content::RegisterRegistryAsset<MaterialExtraData>("MaterialExtraData");
}

}  // namespace ZRender
