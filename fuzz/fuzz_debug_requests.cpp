// The console's request handling from arbitrary bytes on a small scene: byte 0 picks the channel
// (transit or request), byte 1 the code, the rest is the payload. A request either fails with an
// exception (which the dispatcher logs) or is served; nothing crashes, however deep or broken.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "debugconsole/ProtobufDataPro.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "framework/settings/LocalSetting.h"

namespace {

void Scene() {
  static bool made = false;
  if (made) return;
  made = true;
  char folder[] = "/tmp/fuzz_debug_requests.XXXXXX";
  if (mkdtemp(folder)) LocalSetting::persistentDataPath = folder;
  auto* root = engine::GameObject::Create("Player");
  auto* child = engine::GameObject::Create("Panel");
  child->transform()->SetParent(root->transform());
  auto* shader = engine::Object::New<engine::Shader>("Fuzz/Lit");
  shader->AddProperty({"_Color", engine::ShaderPropertyType::Color});
  shader->AddProperty({"_Glow", engine::ShaderPropertyType::Float});
  shader->AddProperty({"_Dir", engine::ShaderPropertyType::Vector});
  root->AddComponent<engine::MeshRenderer>()->setSharedMaterial(engine::Object::New<engine::Material>(shader));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Scene();
  engine::Log::Clear();
  std::vector<uint8_t> payload(data + 2, data + size);
  NetLog::FixLengthStream stream;
  NetLog::DebugMsg msg;
  msg.DataType = 8;
  msg.CmdType = (data[0] & 1) ? 128 : 130;
  msg.Cmd = (data[0] & 1) ? 2u : data[1];
  if (!payload.empty()) {
    stream.Reset(payload, 0, static_cast<int32_t>(payload.size()));
    msg.Data = &stream;
  }
  try {
    NetLog::ProtobufDataPro::Handle(msg);
  } catch (const std::exception&) {
  }
  return 0;
}
