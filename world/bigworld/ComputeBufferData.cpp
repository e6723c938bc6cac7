#include "world/bigworld/ComputeBufferData.h"

#include <exception>
#include <string>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Log.h"

namespace engine {

template <>
struct FieldCodec<ZRender::CBufferData> {
  static std::string Name() { return "CBufferData"; }
  static nlohmann::json ToJson(const ZRender::CBufferData& v) {
    return {{"StructSize", v.StructSize},
            {"key", v.key},
            {"DataID", v.DataID},
            {"mats", FieldCodec<std::vector<Handle<Material>>>::ToJson(v.mats)}};
  }
  static ZRender::CBufferData FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a buffer block");
    ZRender::CBufferData v;
    if (auto it = j.find("StructSize"); it != j.end()) v.StructSize = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("key"); it != j.end()) v.key = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("DataID"); it != j.end()) v.DataID = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("mats"); it != j.end())
      v.mats = FieldCodec<std::vector<Handle<Material>>>::FromJson(*it);
    return v;
  }
};

}  // namespace engine

namespace ZRender {

void CBufferData::Initial(morvane::Data::Extension::ArrayBuffer& table, std::span<const uint8_t> blob) {
  if (DataID < 0) return;
  if (StructSize <= 0) {
    engine::Log::Error("buffer block '" + key + "' has element size " + std::to_string(StructSize) + ": nothing bound");
    return;
  }
  morvane::Data::Extension::ArrayBuffer::Head head;
  if (!table.GetInfo(DataID, head)) {
    engine::Log::Error("buffer block '" + key + "' names entry " + std::to_string(DataID) + " that is not there");
    return;
  }
  const int count = head.length / StructSize;
  const std::size_t need = static_cast<std::size_t>(count) * static_cast<std::size_t>(StructSize);
  if (!buffer || !buffer->IsValid() || buffer->bytes().size() < need) {
    if (buffer) buffer->Release();
    buffer = std::make_shared<engine::ComputeBuffer>(count, StructSize);
  }
  engine::Log::Info(std::to_string(StructSize));
  buffer->SetData(blob.subspan(static_cast<std::size_t>(head.offset), need));
  for (const auto& m : mats)
    if (engine::Material* mat = m.get()) mat->SetBuffer(key, buffer);
}

void CBufferData::Dispose() {
  if (buffer) buffer->Release();
  buffer.reset();
}

ComputeBufferData::~ComputeBufferData() {
  for (CBufferData& b : cBuffers) b.Dispose();
}

void ComputeBufferData::OnTeardown() {
  for (CBufferData& b : cBuffers) b.Dispose();
  DataAsset::OnTeardown();
}

void ComputeBufferData::Initial() {
  engine::TextAsset* text = Data.get();
  if (!text) return;
  const std::vector<uint8_t> bytes = text->bytes();
  morvane::Data::Extension::ArrayBuffer table;
  try {
    table.Read(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("buffer data '") + name() + "' cannot be read: " + e.what());
    return;
  }
  for (CBufferData& b : cBuffers) {
    try {
      b.Initial(table, bytes);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("buffer data '") + name() + "' block '" + b.key + "' skipped: " + e.what());
    }
  }
}

void ComputeBufferData::RegisterType() {
  if (engine::TypeRegistry::Find("ComputeBufferData")) return;
  engine::TypeBuilder<ComputeBufferData, engine::DataAsset>("ComputeBufferData", "DataAsset")
      .Field("cBuffers", &ComputeBufferData::cBuffers)
      .Field("Data", &ComputeBufferData::Data, "TextAsset")
      .Register();
  engine::content::RegisterRegistryAsset<ComputeBufferData>("ComputeBufferData");
}

}  // namespace ZRender
