/*
 * Describes the live scene and single objects for the tool, reading the engine's type registry at
 * the moment of the request. The tree side sorts parentless objects into three groups and walks
 * down their children. The object side lists each live component's properties and fields; a member
 * that refers to another engine object leads back into LoadObjectInfo, with a falling layer count
 * that ends the recursion. Destroyed objects met on the way are left out.
 */
#include "debugconsole/ObjectInfoHandle.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <typeinfo>

#include "debugconsole/ProtobufDataPro.h"
#include "debugconsole/proto/ProtoDataSerializer.h"
#include "engine/content/Instantiate.h"
#include "engine/content/ObjectBuilder.h"
#include "engine/core/Component.h"
#include "engine/core/CoreTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/ValueText.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace NetLog {
namespace {

// A template's own flag is the one it was saved with; its object stays inactive.
bool OwnActive(const engine::GameObject& go) { return engine::TemplateActive(&go).value_or(go.activeSelf()); }

using morvane::DataSet::WireText;

bool Filtered(std::string_view name) {
  return std::find(ObjectInfoHandle::Filtes.begin(), ObjectInfoHandle::Filtes.end(), name) !=
         ObjectInfoHandle::Filtes.end();
}

// An absent value leaves the value field unset, so the member is still listed by its key.
void AddEntry(google::protobuf::RepeatedPtrField<KeyValue>& list, std::string_view key,
              const std::optional<std::string>& value) {
  KeyValue* kv = list.Add();
  kv->set_key(WireText(key));
  if (value) kv->set_value(WireText(*value));
}

}  // namespace

// The lookup goes by the object's run-time class, not the type of the reference; null means the
// class is not registered.
const engine::TypeInfo* ObjectInfoHandle::TypeOf(const engine::Object& object) {
  engine::RegisterCoreTypes();
  return engine::TypeRegistry::FindByCppType(typeid(object));
}

// The name is also the key for the field lookups below, so an unregistered class still shows the
// members of its engine base.
std::string ObjectInfoHandle::TypeNameOf(const engine::Object& object) {
  const engine::TypeInfo* type = TypeOf(object);
  if (type) return type->name;
  // An unregistered class is described as its nearest registered engine base.
  if (dynamic_cast<const engine::Behaviour*>(&object)) return "Behaviour";
  return dynamic_cast<const engine::Component*>(&object) ? "Component" : "Object";
}

// Goes depth first. A child without a live game object is skipped together with everything under
// it.
void ObjectInfoHandle::LoadFromTransform(ObjectTree& tree, const engine::Transform& transform) {
  for (const engine::Transform* child : transform.children()) {
    const engine::GameObject* go = child->gameObject();
    if (!go || !go->IsAlive()) continue;
    ObjectTree* node = tree.add_child();
    node->set_activeself(OwnActive(*go));
    node->set_name(WireText(go->name()));
    node->set_ins(go->GetInstanceID());
    LoadFromTransform(*node, *child);
  }
}

// The roots must be non-null and have a transform; unlike the children, they are not checked here.
void ObjectInfoHandle::LoadFromGame(ObjectTree& tree, const std::vector<engine::GameObject*>& roots) {
  for (engine::GameObject* go : roots) {
    ObjectTree* node = tree.add_child();
    node->set_activeself(OwnActive(*go));
    node->set_name(WireText(go->name()));
    node->set_ins(go->GetInstanceID());
    LoadFromTransform(*node, *go->transform());
  }
}

// Three passes share one candidate test, and the taken set puts a parentless object in one group
// at most, so the order of the passes decides the group.
SceneObjectTree ObjectInfoHandle::LoadSceneTree() {
  SceneObjectTree result;
  const engine::Scene active = engine::SceneManager::GetActiveScene();
  const auto roots = engine::SceneManager::GetRootGameObjects(active);
  ObjectTree* scene = result.mutable_scene();
  scene->set_name(WireText(active.name));
  LoadFromGame(*scene, roots);

  const std::set<engine::GameObject*> rootSet(roots.begin(), roots.end());
  std::set<engine::GameObject*> taken;
  std::vector<engine::GameObject*> kept, templates;
  const auto all = engine::GameObject::AllGameObjects();
  // Only parentless objects qualify: children come along with their root, and roots of the active
  // scene are already in the first tree.
  auto candidate = [&](engine::GameObject* go) {
    return !go->transform()->parent() && !rootSet.count(go) && !taken.count(go);
  };
  // The live set: active objects in a scene (templates belong to none).
  for (engine::GameObject* go : all) {
    if (candidate(go) && go->activeInHierarchy() && go->sceneHandle() != engine::content::AssetSceneHandle) {
      kept.push_back(go);
      taken.insert(go);
    }
  }
  // Whatever the first pass left with its own flag off joins the kept group. For a template that
  // flag is the saved one.
  for (engine::GameObject* go : all) {
    if (candidate(go) && !OwnActive(*go)) {
      kept.push_back(go);
      taken.insert(go);
    }
  }
  // What is left has its own flag on but failed the first pass, as a template saved active does:
  // its flag reads true while the object itself stays inactive.
  for (engine::GameObject* go : all) {
    if (candidate(go) && OwnActive(*go)) {
      templates.push_back(go);
      taken.insert(go);
    }
  }
  ObjectTree* ddol = result.mutable_ddogos();
  ddol->set_name("DontDestroyOnLoad");
  LoadFromGame(*ddol, kept);
  ObjectTree* prefabs = result.mutable_prefabs();
  prefabs->set_name("Prefabs");
  LoadFromGame(*prefabs, templates);
  return result;
}

namespace {

// The live engine object a reference value names; nullptr for none or a destroyed one.
engine::Object* Referenced(const nlohmann::json& value) {
  // A reference is a JSON object whose "$id" is the target's instance id; any other shape counts
  // as no reference.
  if (!value.is_object() || !value.contains("$id") || !value["$id"].is_number_integer()) return nullptr;
  const int64_t id = value["$id"].get<int64_t>();
  // Checked before narrowing: 4294967297 would otherwise wrap to 1 and name some other object.
  if (id < INT32_MIN || id > INT32_MAX) return nullptr;
  engine::Object* o = engine::Object::FindByInstanceID(static_cast<int>(id));
  return o && o->IsAlive() ? o : nullptr;
}

// The dotted C++ name of a class the registry does not describe.
std::string CppDottedName(const std::type_info& type) {
  int status = 0;
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string cpp = status == 0 && raw ? raw : type.name();
  // The demangler allocates with malloc, hence free, which also accepts the null left by a
  // failure.
  std::free(raw);
  // Only the last part is passed as the short name: "NetLog::DebugRuntime" gives "DebugRuntime".
  const auto at = cpp.rfind("::");
  return engine::detail::DottedFullName(type, at == std::string::npos ? cpp : cpp.substr(at + 2));
}

// The cast to void gives the address of the complete object. Upcast then moves it to the base that
// declares the field, which is the address the field's getter is called with. Callers treat null
// as a member that cannot be read.
const void* OwnerOf(const engine::Object& member, const std::string& type, const engine::FieldInfo& field) {
  return engine::TypeRegistry::Upcast(dynamic_cast<const void*>(&member), type, field.owner);
}

}  // namespace

// Recurses with LoadObjectInfo under the layer count. LoadFromObject starts a component at 3, so
// its members are read at 2; a referenced object is described at 2 and its members at 1; the next
// one at 1 and its members at 0, where references give only a name. Without the count, two objects
// that refer to each other would recurse without end.
std::optional<std::string> ObjectInfoHandle::MemberText(const engine::FieldInfo& field, const nlohmann::json& value,
                                                        ComInfo& info, int layer) {
  if (value.is_null()) return std::nullopt;
  if (engine::TypeRegistry::IsObjectMember(field) && !field.isArray) {
    engine::Object* object = Referenced(value);
    if (!object) return std::nullopt;
    if (layer > 0) {
      ComInfo sub = LoadObjectInfo(*object, layer);
      sub.set_key(WireText(field.name));
      *info.add_subobjects() = std::move(sub);
    }
    // A component goes by its object's name.
    auto* component = dynamic_cast<engine::Component*>(object);
    return component && component->gameObject() ? component->gameObject()->name() : object->name();
  }
  return engine::DefaultValueText(field.type, value);
}

void ObjectInfoHandle::LoadFromProperties(engine::Object& member, ComInfo& info, int layer) {
  const std::string type = TypeNameOf(member);
  for (const engine::FieldInfo* field : engine::TypeRegistry::AllFields(type)) {
    if (field->kind != engine::FieldInfo::Kind::Property || Filtered(field->name)) continue;
    const void* owner = OwnerOf(member, type, *field);
    if (!owner) continue;
    // An array property needs only a getter. Text is made for "string[]" alone; other arrays are
    // listed by key. A getter that throws here costs just this one property, unlike the single
    // values below.
    if (field->isArray) {
      if (!field->CanRead()) continue;
      nlohmann::json value;
      try {
        value = field->get(owner);
      } catch (const std::exception& e) {
        engine::Log::Error(field->type + ":" + field->name + "\n" + engine::StackTraceOf(e));
        continue;
      }
      AddEntry(*info.mutable_pps(), field->name,
               field->type == "string[]" ? engine::DefaultValueText(field->type, value) : std::nullopt);
      continue;
    }
    // Single values are listed only when they can be written too, so a read-only property does not
    // appear.
    if (!field->CanRead() || !field->CanWrite() || field->obsolete) continue;
    // A read that throws fails the whole description (the dispatcher logs it).
    const nlohmann::json value = field->get(owner);
    AddEntry(*info.mutable_pps(), field->name, MemberText(*field, value, info, layer));
  }
}

void ObjectInfoHandle::LoadFromFieldInfo(engine::Object& member, ComInfo& info, int layer) {
  const std::string type = TypeNameOf(member);
  for (const engine::FieldInfo* field : engine::TypeRegistry::AllFields(type)) {
    if (field->kind != engine::FieldInfo::Kind::Field) continue;
    const void* owner = OwnerOf(member, type, *field);
    if (!owner || !field->CanRead()) {
      // An unreadable field keeps its place in the list without a value, where the property list
      // would leave it out.
      AddEntry(*info.mutable_fds(), field->name, std::nullopt);
      continue;
    }
    const nlohmann::json value = field->get(owner);
    AddEntry(*info.mutable_fds(), field->name, MemberText(*field, value, info, layer));
  }
}

ComInfo ObjectInfoHandle::LoadObjectInfo(engine::Object& member, int layer) {
  ComInfo info;
  const engine::TypeInfo* type = TypeOf(member);
  if (type) {
    // Module and full type name come from the registry, so both are sent only for a registered
    // class.
    info.set_assname(WireText(engine::TypeRegistry::ModuleFullName(type->module)));
    info.set_typename_(WireText(type->FullName()));
  } else {
    // Not registered: its C++ name, dotted; its module is not known.
    info.set_typename_(WireText(CppDottedName(typeid(member))));
  }
  // The layer drops by one here, for properties and fields alike; this is the only place where it
  // falls.
  LoadFromProperties(member, info, layer - 1);
  LoadFromFieldInfo(member, info, layer - 1);
  return info;
}

ShaderInfo ObjectInfoHandle::LoadFromShader(const engine::Material& material) {
  ShaderInfo info;
  const engine::Shader* shader = material.shader();
  // A material without a shader gives an empty description, not an error.
  if (!shader) return info;
  info.set_key(WireText(shader->name()));
  for (const auto& p : shader->properties()) {
    ShaderKeyValue* kv = info.add_kvs();
    kv->set_key(WireText(p.name));
    // The kind travels as the enum's number, so reordering the enum would change what the tool
    // receives.
    kv->set_type(static_cast<int32_t>(p.type));
    switch (p.type) {
      case engine::ShaderPropertyType::Color: {
        const engine::Color c = material.GetColor(p.name);
        const float v[4] = {c.r, c.g, c.b, c.a};
        kv->set_value(engine::ComponentsText("RGBA", v, 4, 3));
        break;
      }
      case engine::ShaderPropertyType::Vector: {
        const engine::Vector4 c = material.GetVector(p.name);
        const float v[4] = {c.x, c.y, c.z, c.w};
        kv->set_value(engine::ComponentsText("", v, 4, 2));
        break;
      }
      case engine::ShaderPropertyType::Float:
      case engine::ShaderPropertyType::Range:
        kv->set_value(engine::FloatText(material.GetFloat(p.name)));
        break;
      case engine::ShaderPropertyType::Texture:
        // With no texture set, the value stays unset while key and kind are still sent.
        if (const engine::Texture* t = material.GetTexture(p.name)) kv->set_value(WireText(t->name()));
        break;
      default:
        break;
    }
  }
  return info;
}

ObjectInfo ObjectInfoHandle::LoadFromObject(engine::GameObject& object) {
  ObjectInfo info;
  info.set_name(WireText(object.name()));
  info.set_active(OwnActive(object));
  for (const auto& c : object.components()) {
    // Layer 3 expands references two steps away from the component.
    if (c->IsAlive()) *info.add_coms() = LoadObjectInfo(*c, 3);
  }
  if (engine::Material* m = ProtobufDataPro::MaterialOf(object)) *info.mutable_shader() = LoadFromShader(*m);
  return info;
}

// An unknown id gives nullopt, and the request handler then sends no reply. The id is set here
// because LoadFromObject does not fill it in.
std::optional<ObjectInfo> ObjectInfoHandle::LoadFromScene(int32_t ins) {
  engine::GameObject* go = ProtobufDataPro::FindObjectById(ins);
  if (!go) return std::nullopt;
  ObjectInfo info = LoadFromObject(*go);
  info.set_ins(ins);
  return info;
}

}  // namespace NetLog
