/*
 * Carries out the tool's binary requests on live objects. A message is either a debug request or a
 * transit, an envelope that names the relay source and holds another message; transits are
 * unwrapped in place and dispatched again. Debug requests read the scene tree or one object and
 * answer over the same link, or switch an object, a component member or a shader property without
 * answering. New values arrive as text and are parsed by the target's declared type before
 * anything is written.
 */
#include "debugconsole/ProtobufDataPro.h"

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "debugconsole/DebugDataProc.h"
#include "debugconsole/ObjectInfoHandle.h"
#include "debugconsole/StringDataProc.h"
#include "debugconsole/link/DebugLogUser.h"
#include "debugconsole/proto/ProtoSerializer.h"
#include "engine/core/Component.h"
#include "engine/core/CoreTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "framework/data/NumberText.h"
#include "framework/data/ValueParse.h"
#include "world/CustomRender.h"

namespace NetLog {
namespace {

using morvane::DataSet::TextOf;
using morvane::Framework::ValueParse;
using json = nlohmann::json;

// A message without data reads as an empty payload.
std::span<const uint8_t> Payload(const DebugMsg& msg) {
  return msg.Data ? msg.Data->Window() : std::span<const uint8_t>();
}

// Answers over the link the request came in on, addressed to the relay source stored last. A
// message whose user is not such a link gets no answer.
void Reply(const DebugMsg& msg, uint32_t code, const google::protobuf::Message& reply) {
  auto link = std::dynamic_pointer_cast<DebugLogUser>(msg.user);
  if (!link) return;
  link->SendTo(DebugDataProc::RIP(), DebugDataProc::RPort(), 8, 130, code,
               morvane::DataSet::ProtoSerializer::Serialize(reply), 0);
}

// Gives at least one part and keeps empty ones: "a//b" gives "a", "" and "b", and empty text gives
// one empty part. Callers rely on this when they take back().
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

bool Finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool IsIntegerType(std::string_view t) {
  return t == "int" || t == "uint" || t == "long" || t == "ulong" || t == "short" || t == "ushort" || t == "byte" ||
         t == "sbyte";
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Compares the registry's short name and takes the first live match, so a second component of the
// same type is not reached.
engine::Component* ComponentNamed(engine::GameObject& go, std::string_view type) {
  for (const auto& c : go.components())
    if (c->IsAlive() && ObjectInfoHandle::TypeNameOf(*c) == type) return c.get();
  return nullptr;
}

}  // namespace

// A type the registry does not know is reported as belonging to the "engine" module.
std::string ProtobufDataPro::ModuleOf(std::string_view type) {
  const engine::TypeInfo* info = engine::TypeRegistry::Find(type);
  return engine::TypeRegistry::ModuleFullName(info ? info->module : "engine");
}

// A Renderer wins over a CustomRender on the same object, and a Renderer with no material does not
// fall through. The pointer is borrowed.
engine::Material* ProtobufDataPro::MaterialOf(engine::GameObject& object) {
  if (auto* renderer = object.GetComponent<engine::Renderer>()) return renderer->material();
  if (auto* custom = object.GetComponent<ZRender::CustomRender>()) return custom->material.get();
  return nullptr;
}

void ProtobufDataPro::Handle(DebugMsg& msg) { HandleAt(msg, 0); }

// Depth counts the transits opened so far; messages of other command types are ignored.
void ProtobufDataPro::HandleAt(DebugMsg& msg, int depth) {
  if (msg.CmdType == 130) HandleDebug(msg);
  else if (msg.CmdType == 128) HandleTransitAt(msg, depth);
}

void ProtobufDataPro::HandleTransit(DebugMsg& msg) { HandleTransitAt(msg, 0); }

void ProtobufDataPro::HandleTransitAt(DebugMsg& msg, int depth) {
  if (msg.Cmd.value != 2 || !msg.Data) return;
  // The outermost transit has depth 0, so MaxTransitDepth of them are opened and the next one
  // inside is dropped. This bounds the recursion.
  if (depth >= MaxTransitDepth) {
    engine::Log::Error("debug console: malformed request: transits nested deeper than " +
                       std::to_string(MaxTransitDepth) + " dropped");
    return;
  }
  const auto transit = morvane::DataSet::Decode<morvane::DataSet::IpTransit>(Payload(msg));
  // Stored before the inner request runs, because Reply reads it. With nested transits the
  // innermost one sets the address.
  DebugDataProc::SetRelay(transit.ip(), static_cast<uint16_t>(transit.port()));
  // The inner payload lives here while the inner request is handled.
  std::vector<uint8_t> inner;
  FixLengthStream stream;
  if (transit.has_data()) {
    inner.assign(transit.data().begin(), transit.data().end());
    stream.Reset(inner, 0, static_cast<int32_t>(inner.size()));
    msg.Data = &stream;
  } else {
    msg.Data = nullptr;
  }
  // The message takes on the inner request's identity, so the handlers below cannot tell it from
  // one that came directly.
  msg.Cmd = transit.cmd();
  msg.CmdType = static_cast<uint8_t>(transit.cmdtype());
  msg.DataType = static_cast<uint8_t>(transit.datatype());
  // Type 6 is handled as text and type 8 as a binary message, which may be another transit. Other
  // types end here.
  if (msg.DataType == 6) {
    msg.Args = transit.has_data() ? std::optional<std::string>(TextOf(transit.data())) : std::nullopt;
    StringDataProc::Handle(msg);
  } else if (msg.DataType == 8) {
    HandleAt(msg, depth + 1);
  }
  // The stream and its bytes are locals of this call, so the message must not keep pointing at
  // them.
  msg.Data = nullptr;
}

void ProtobufDataPro::HandleDebug(DebugMsg& msg) {
  // The low byte alone selects the request: 0x0104 is handled as 4. The reply carries this reduced
  // code.
  const uint32_t code = msg.Cmd.value & 0xFF;
  // The scene tree needs no payload, so it is answered before the data check.
  if (code == 4) {
    Reply(msg, code, ObjectInfoHandle::LoadSceneTree());
    return;
  }
  if (code != 5 && code != 6 && code != 8 && code != 9) return;
  if (!msg.Data) return;
  const auto payload = Payload(msg);
  if (code == 5) {
    const auto args = morvane::DataSet::Decode<ProtoIntArgs>(payload);
    if (auto info = ObjectInfoHandle::LoadFromScene(args.args())) Reply(msg, code, *info);
  } else if (code == 6) {
    const auto state = morvane::DataSet::Decode<SetObjectState>(payload);
    if (auto* go = FindObjectById(state.ins())) go->SetActive(state.active());
  } else if (code == 8) {
    SetProperty(morvane::DataSet::Decode<SetObjectInfo>(payload));
  } else {
    SetShader(morvane::DataSet::Decode<SetObjectInfo>(payload));
  }
}

// Searches all game objects, not just the active scene, so ids listed under the kept objects and
// templates resolve too. Null when none matches.
engine::GameObject* ProtobufDataPro::FindObjectById(int32_t ins) {
  for (engine::GameObject* go : engine::GameObject::AllGameObjects())
    if (go->GetInstanceID() == ins) return go;
  return nullptr;
}

void ProtobufDataPro::SetProperty(const SetObjectInfo& info) {
  engine::GameObject* go = FindObjectById(info.ins());
  if (!go || !info.has_comtype()) return;
  const std::string comType = TextOf(info.comtype());
  // The type may come as a full dotted name; only its last part is compared, so "a.b.Image" looks
  // for "Image".
  const auto parts = Split(comType, '.');
  engine::Component* component = ComponentNamed(*go, parts.back());
  if (!component) return;
  // A missing key becomes empty text, which SetTargetValue refuses, so it ends in the error line
  // below. A missing value is parsed as empty text.
  const std::string key = info.has_key() ? TextOf(info.key()) : std::string();
  const std::string value = info.has_value() ? TextOf(info.value()) : std::string();
  if (!SetTargetValue(*component, key, value))
    engine::Log::Error("设置属性失败 " + go->name() + "->" + comType + "->" + key + ":" + value);
}

namespace {

// One value-typed member on a path, held while the members below it are set, then written
// back into its owner.
struct HeldValue {
  // The component or a referenced engine object for the outermost entry, the json of the entry
  // before it for the others.
  void* owner;
  std::string ownerType;
  std::string member;
  // The working copy: deeper members are changed in here first.
  json value;
};

engine::Object* ReferencedObject(const json& value) {
  if (!value.is_object() || !value.contains("$id") || !value["$id"].is_number_integer()) return nullptr;
  const int64_t id = value["$id"].get<int64_t>();
  if (id < INT32_MIN || id > INT32_MAX) return nullptr;
  engine::Object* o = engine::Object::FindByInstanceID(static_cast<int>(id));
  return o && o->IsAlive() ? o : nullptr;
}

}  // namespace

// Follows a "/" path to one member and sets it. With "a/b/x", where a is an engine object and b a
// value type, a is reached by reference, b is read into a held copy, x is set in that copy, and
// the copy is written back into a. False means some step failed.
bool ProtobufDataPro::SetTargetValue(engine::Component& component, std::string_view key, std::string_view value) {
  if (key.empty()) return false;
  engine::RegisterCoreTypes();
  const auto parts = Split(key, '/');
  try {
    void* owner = dynamic_cast<void*>(&component);
    std::string type = ObjectInfoHandle::TypeNameOf(component);
    // Value-typed members on the way, outermost first; each owner lives in the one before it.
    std::deque<HeldValue> held;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const engine::FieldInfo* field = engine::TypeRegistry::FindField(type, parts[i]);
      if (!field) return false;
      auto current = engine::TypeRegistry::Get(owner, type, parts[i]);
      if (!current || current->is_null()) return false;
      if (engine::TypeRegistry::IsObjectMember(*field)) {
        // An engine object is reached by reference: what lies above it needs no writing back.
        engine::Object* object = ReferencedObject(*current);
        const engine::TypeInfo* own = object ? ObjectInfoHandle::TypeOf(*object) : nullptr;
        // A destroyed target, or one whose class is not registered, ends the path.
        if (!own) return false;
        held.clear();
        owner = dynamic_cast<void*>(object);
        type = own->name;
        continue;
      }
      const engine::TypeInfo* valueType = engine::TypeRegistry::Find(field->type);
      // Only registered value types can be stepped into; a path through a plain number or string
      // fails here.
      if (!valueType || !valueType->valueType) return false;
      // Later entries point into earlier ones. A deque keeps its elements in place on push_back,
      // where a growing vector would move them and leave those pointers dangling.
      held.push_back({owner, type, parts[i], std::move(*current)});
      owner = &held.back().value;
      type = valueType->name;
    }
    const engine::FieldInfo* leaf = engine::TypeRegistry::FindField(type, parts.back());
    if (!leaf) return false;
    // Parsed before the first write, so text that does not fit the type leaves the target as it
    // was.
    auto parsed = ParseValue(leaf->type, value);
    if (!parsed || !engine::TypeRegistry::Set(owner, type, parts.back(), *parsed)) return false;
    // Innermost first: each copy must be complete before it is stored in the one around it, and
    // the last write reaches the real object.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
      if (!engine::TypeRegistry::Set(it->owner, it->ownerType, it->member, it->value)) return false;
    return true;
  } catch (const std::exception&) {
    // A getter or setter that throws counts as a failed set; SetProperty logs the path and value,
    // not the exception's text.
    return false;
  }
}

// Turns text into the json form of the named type; nullopt refuses the value.
std::optional<json> ProtobufDataPro::ParseValue(std::string_view type, std::string_view text) {
  using morvane::Data::NumberResult;
  // A member name must match exactly, case included. Otherwise an integer is taken, without a
  // check that some member has that number.
  if (auto e = engine::TypeRegistry::FindEnum(type)) {
    for (const auto& [name, number] : e->members)
      if (name == text) return json(number);
    int64_t n = 0;
    if (morvane::Data::ParseInteger(text, n) == NumberResult::Ok) return json(n);
    return std::nullopt;
  }
  if (type == "string") return json(std::string(text));
  // Case and outer spaces are ignored, and anything but "true" is false, "1" included.
  if (type == "bool") return json(Lower(morvane::Data::TrimSpace(text)) == "true");
  if (IsIntegerType(type)) {
    // Parsed as unsigned, because values from 9223372036854775808 up do not fit int64_t.
    if (type == "ulong") return json(morvane::Data::NumberOr<uint64_t>(text, 0));
    return json(morvane::Data::NumberOr<int64_t>(text, 0));
  }
  if (type == "float" || type == "double") {
    const double v = morvane::Data::NumberOr<double>(text, 0.0);
    // Parsed as double first, so 1e39 is finite here but refused for "float", whose largest value
    // is about 3.4e38; "double" accepts it.
    if (!std::isfinite(v) || (type == "float" && std::abs(v) > std::numeric_limits<float>::max())) return std::nullopt;
    return json(v);
  }
  const std::optional<std::string_view> t(text);
  if (type == "Vector2") {
    const auto v = ValueParse::StringToVector2(t);
    if (Finite({v.x, v.y})) return json(v);
  } else if (type == "Vector3") {
    const auto v = ValueParse::StringToVector3(t);
    if (Finite({v.x, v.y, v.z})) return json(v);
  } else if (type == "Vector4") {
    const auto v = ValueParse::StringToVector4(t);
    if (Finite({v.x, v.y, v.z, v.w})) return json(v);
  } else if (type == "Color") {
    const auto v = ValueParse::StringToColor(t);
    if (Finite({v.r, v.g, v.b, v.a})) return json(v);
  } else if (type == "Color32") {
    return json(ValueParse::StringToColor32(t));
  } else if (type == "Quaternion") {
    const auto v = ValueParse::StringToQuaternion(t);
    if (Finite({v.x, v.y, v.z, v.w})) return json(v);
  }
  // Reached by types without a text form here and by vectors, colors or quaternions with a part
  // that is not finite.
  return std::nullopt;
}

void ProtobufDataPro::SetShader(const SetObjectInfo& info) {
  engine::GameObject* go = FindObjectById(info.ins());
  if (!go) return;
  if (engine::Material* material = MaterialOf(*go)) SetShader(*material, info);
}

// Unlike SetProperty, a request that cannot be met ends silently, and the material keeps its
// value.
void ProtobufDataPro::SetShader(engine::Material& material, const SetObjectInfo& info) {
  const engine::Shader* shader = material.shader();
  if (!shader || !info.has_key()) return;
  const std::string key = TextOf(info.key());
  const int index = shader->FindPropertyIndex(key);
  // Only properties the shader declares are set.
  if (index < 0) return;
  const std::string value = info.has_value() ? TextOf(info.value()) : std::string();
  // The vector and color parsers get an absent value as nullopt, apart from empty text; the float
  // branch sees empty text for both.
  const std::optional<std::string_view> text = info.has_value() ? std::optional<std::string_view>(value) : std::nullopt;
  switch (shader->properties()[static_cast<std::size_t>(index)].type) {
    case engine::ShaderPropertyType::Float:
    case engine::ShaderPropertyType::Range: {
      const float v = morvane::Data::NumberOr<float>(value, 0.0f);
      if (std::isfinite(v)) material.SetFloat(key, v);
      break;
    }
    case engine::ShaderPropertyType::Vector: {
      const auto v = ValueParse::StringToVector4(text);
      if (Finite({v.x, v.y, v.z, v.w})) material.SetVector(key, v);
      break;
    }
    case engine::ShaderPropertyType::Color: {
      const auto v = ValueParse::StringToColor(text);
      if (Finite({v.r, v.g, v.b, v.a})) material.SetColor(key, v);
      break;
    }
    // Textures are listed by LoadFromShader but are not settable from text.
    default:
      break;
  }
}

}  // namespace NetLog
