// Bundle records and registry descriptions of meshes, materials, mesh filters and renderers.
//
//   Mesh:         "vertices" (blob of x y z floats, little-endian), "subMeshCount", "bounds"
//                 ([cx, cy, cz, ex, ey, ez]; computed from the vertices when absent)
//   Material:     "shader" (reference), "renderQueue" (-1: the shader's), "keywords",
//                 "enableInstancing", "doubleSidedGI", "disabledPasses", and maps from property
//                 name to value: "floats", "ints", "vectors" ([x, y, z, w]), "colors"
//                 ([r, g, b, a]), "matrices", "floatArrays", "vectorArrays", "textures"
//                 ({"texture": reference, "scale": [x, y], "offset": [x, y]})
//   MeshFilter, MeshRenderer: their registry fields ("sharedMesh"; "enabled", "sharedMaterials",
//                 "sortingOrder", "forceRenderingOff", "shadowCastingMode", "receiveShadows",
//                 "lightmapIndex", "lightmapScaleOffset", "renderingLayerMask").
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/ContentTypes.h"
#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/GraphicsTypes.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace engine {
namespace {

using nlohmann::json;
using content::BundleError;
using content::Fields;
using content::ReadContext;

// Turns whatever the JSON conversion throws into a BundleError; `what` names the field, so a bad
// entry in a map of many can be found, as in "malformed bundle: float 'gloss': ...".
template <class T>
T Decode(const json& j, const std::string& what) {
  try {
    return j.get<T>();
  } catch (const std::exception& e) {
    throw BundleError("malformed bundle: " + what + ": " + e.what());
  }
}

// Missing and null both give the empty map, so each loop in FillMaterial simply runs zero times.
// The empty map is static because the caller iterates over the returned reference.
const json& Map(const Fields& f, std::string_view key) {
  static const json empty = json::object();
  const json* v = f.Find(key);
  if (!v || v->is_null()) return empty;
  if (!v->is_object()) throw BundleError("malformed bundle: field '" + std::string(key) + "' is not a map");
  return *v;
}

void FillMesh(Mesh& mesh, const Fields& f, ReadContext& ctx) {
  if (const json* v = f.Find("vertices"); v && !v->is_null()) {
    auto bytes = ctx.Blob(*v);
    // One vertex is 3 floats of 4 bytes, 12 in all: 24 bytes give 2 vertices, 20 bytes raise, and
    // an empty blob passes and gives none.
    if (bytes.size() % (3 * sizeof(float)) != 0)
      throw BundleError("malformed bundle: mesh '" + mesh.name() + "' vertices are not whole x y z triples");
    std::vector<Vector3> vertices(bytes.size() / (3 * sizeof(float)));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      float xyz[3];
      // Copied, not cast, because the blob's bytes need not be aligned for float. The bytes are
      // taken in the machine's own order, which must be little-endian to match the format.
      std::memcpy(xyz, bytes.data() + i * sizeof(xyz), sizeof(xyz));
      vertices[i] = Vector3(xyz[0], xyz[1], xyz[2]);
    }
    mesh.setVertices(std::move(vertices));
  }
  const int64_t subMeshes = f.Int("subMeshCount", 1);
  // Checked while still 64 bits wide, so the cast to int below cannot change the value.
  if (subMeshes < 0 || subMeshes > 65535) throw BundleError("malformed bundle: mesh sub-mesh count out of range");
  mesh.setSubMeshCount(static_cast<int>(subMeshes));
  // Set after the vertices, so that bounds given in the record have the last word over those
  // computed from the vertices.
  if (const json* b = f.Find("bounds"); b && !b->is_null()) mesh.setBounds(Decode<Bounds>(*b, "mesh bounds"));
}

// Applies the record in a single pass and raises at the first malformed entry, leaving the values
// set before it in place; MakeObject then destroys the material. The queue, the keywords and the
// two flags fall back to defaults when missing, while the property maps set only the names they
// list.
void FillMaterial(Material& m, const Fields& f, ReadContext& ctx) {
  // A missing field leaves the shader untouched, while null or a reference to something other than
  // a Shader sets null.
  if (const json* s = f.Find("shader")) m.setShader(ctx.ResolveAs<Shader>(*s));
  // Clamped before narrowing: 6000 becomes 5000 and -7 becomes -1, and 4294967296, which a bare
  // cast would turn into 0, also ends as 5000.
  m.setRenderQueue(static_cast<int>(std::clamp<int64_t>(f.Int("renderQueue", -1), -1, 5000)));
  m.setShaderKeywords(f.Strings("keywords"));
  m.setEnableInstancing(f.Bool("enableInstancing"));
  m.setDoubleSidedGI(f.Bool("doubleSidedGI"));
  for (const auto& pass : f.Strings("disabledPasses")) m.SetShaderPassEnabled(pass, false);
  for (auto& [k, v] : Map(f, "floats").items()) m.SetFloat(k, Decode<float>(v, "float '" + k + "'"));
  for (auto& [k, v] : Map(f, "ints").items()) {
    if (!v.is_number_integer()) throw BundleError("malformed bundle: int '" + k + "' is not an integer");
    m.SetInt(k, static_cast<int>(JsonToInteger(v, INT32_MIN, INT32_MAX)));
  }
  for (auto& [k, v] : Map(f, "vectors").items()) m.SetVector(k, Decode<Vector4>(v, "vector '" + k + "'"));
  for (auto& [k, v] : Map(f, "colors").items()) m.SetColor(k, Decode<Color>(v, "colour '" + k + "'"));
  for (auto& [k, v] : Map(f, "matrices").items()) m.SetMatrix(k, Decode<Matrix4x4>(v, "matrix '" + k + "'"));
  for (auto& [k, v] : Map(f, "floatArrays").items())
    m.SetFloatArray(k, Decode<std::vector<float>>(v, "float array '" + k + "'"));
  for (auto& [k, v] : Map(f, "vectorArrays").items())
    m.SetVectorArray(k, Decode<std::vector<Vector4>>(v, "vector array '" + k + "'"));
  // Each of the three parts is optional and applied on its own, so an entry with just "scale"
  // makes no call for the texture or the offset. A reference that does not lead to a Texture sets
  // null.
  for (auto& [k, v] : Map(f, "textures").items()) {
    if (!v.is_object()) throw BundleError("malformed bundle: texture '" + k + "' is not a map");
    const Fields tf(v);
    if (const json* t = tf.Find("texture")) m.SetTexture(k, ctx.ResolveAs<Texture>(*t));
    if (const json* s = tf.Find("scale")) m.SetTextureScale(k, Decode<Vector2>(*s, "texture scale '" + k + "'"));
    if (const json* o = tf.Find("offset")) m.SetTextureOffset(k, Decode<Vector2>(*o, "texture offset '" + k + "'"));
  }
}

// Registers a component type whose filling goes through the type registry, so the property setters
// declared in RegisterGraphicsTypes do the work and no filler is written per class. The name is
// the key in both tables, so it must be the same in both.
template <class T>
void RegisterComponent(const std::string& name) {
  content::ContentType t;
  t.name = name;
  t.isComponent = true;
  t.make = [](GameObject* owner) -> Object* { return owner ? owner->AddComponent<T>() : nullptr; };
  t.fill = [name](Object& o, const Fields& f, ReadContext& ctx) {
    RegisterGraphicsTypes();  // the registry may have been reset since
    // The cast holds because `make` of the same type entry created the object as a T.
    content::FillThroughRegistry(static_cast<T*>(&o), name, f, ctx);
  };
  content::ContentTypes::Register(std::move(t));
}

}  // namespace

// Can be called any number of times: a type is built only when Find does not know it, which lets
// each component fill call this again after a registry reset. A property given only a getter, such
// as vertexCount or isVisible, has no way to be set from a record.
void RegisterGraphicsTypes() {
  if (!TypeRegistry::Find("Mesh")) {
    TypeBuilder<Mesh>("Mesh")
        .Property("subMeshCount", "int", [](const Mesh& m) { return json(m.subMeshCount()); },
                  [](Mesh& m, const json& j) { m.setSubMeshCount(FieldCodec<int>::FromJson(j)); })
        .Property("vertexCount", "int", [](const Mesh& m) { return json(m.vertexCount()); })
        .Property("bounds", "Bounds", [](const Mesh& m) { return json(m.bounds()); },
                  [](Mesh& m, const json& j) { m.setBounds(j.get<Bounds>()); });
  }
  if (!TypeRegistry::Find("Material")) {
    TypeBuilder<Material>("Material")
        .Property("shader", "Shader", [](const Material& m) { return FieldCodec<Handle<Shader>>::ToJson(m.shader()); },
                  [](Material& m, const json& j) { m.setShader(FieldCodec<Handle<Shader>>::FromJson(j).get()); })
        .Property("renderQueue", "int", [](const Material& m) { return json(m.renderQueue()); },
                  [](Material& m, const json& j) { m.setRenderQueue(FieldCodec<int>::FromJson(j)); })
        .Property("enableInstancing", "bool", [](const Material& m) { return json(m.enableInstancing()); },
                  [](Material& m, const json& j) { m.setEnableInstancing(FieldCodec<bool>::FromJson(j)); })
        .Property("doubleSidedGI", "bool", [](const Material& m) { return json(m.doubleSidedGI()); },
                  [](Material& m, const json& j) { m.setDoubleSidedGI(FieldCodec<bool>::FromJson(j)); })
        .Property("shaderKeywords", "string[]", [](const Material& m) { return json(m.shaderKeywords()); },
                  [](Material& m, const json& j) {
                    m.setShaderKeywords(FieldCodec<std::vector<std::string>>::FromJson(j));
                  });
  }
  if (!TypeRegistry::Find("MeshFilter")) {
    TypeBuilder<MeshFilter>("MeshFilter", "Component")
        .Property("sharedMesh", "Mesh", [](const MeshFilter& f) { return FieldCodec<Handle<Mesh>>::ToJson(f.sharedMesh()); },
                  [](MeshFilter& f, const json& j) { f.setSharedMesh(FieldCodec<Handle<Mesh>>::FromJson(j).get()); });
  }
  // Registered under its own name so that its properties are declared once, and MeshRenderer takes
  // them by naming it as base.
  if (!TypeRegistry::Find("Renderer")) {
    using Materials = std::vector<Handle<Material>>;
    TypeBuilder<Renderer>("Renderer", "Component")
        .Property("enabled", "bool", [](const Renderer& r) { return json(r.enabled()); },
                  [](Renderer& r, const json& j) { r.setEnabled(FieldCodec<bool>::FromJson(j)); })
        .Property("sharedMaterials", "Material[]",
                  [](const Renderer& r) {
                    Materials list;
                    // The renderer deals in plain pointers and the codec in handles, so both
                    // directions convert entry by entry.
                    for (Material* m : r.sharedMaterials()) list.emplace_back(m);
                    return FieldCodec<Materials>::ToJson(list);
                  },
                  [](Renderer& r, const json& j) {
                    std::vector<Material*> list;
                    // An empty handle is pushed as null, not skipped, so the materials after it
                    // keep their index.
                    for (const auto& h : FieldCodec<Materials>::FromJson(j)) list.push_back(h.get());
                    r.setSharedMaterials(list);
                  })
        .Property("sortingOrder", "int", [](const Renderer& r) { return json(r.sortingOrder()); },
                  [](Renderer& r, const json& j) { r.setSortingOrder(FieldCodec<int>::FromJson(j)); })
        .Property("forceRenderingOff", "bool", [](const Renderer& r) { return json(r.forceRenderingOff()); },
                  [](Renderer& r, const json& j) { r.setForceRenderingOff(FieldCodec<bool>::FromJson(j)); })
        .Property("isVisible", "bool", [](const Renderer& r) { return json(r.isVisible()); })
        .Property("shadowCastingMode", "ShadowCastingMode",
                  [](const Renderer& r) { return json(static_cast<int>(r.shadowCastingMode())); },
                  [](Renderer& r, const json& j) {
                    // The cast to the enum does no check of its own, hence the limits 0 to 3
                    // passed here.
                    r.setShadowCastingMode(static_cast<ShadowCastingMode>(JsonToInteger(j, 0, 3)));
                  })
        .Property("receiveShadows", "bool", [](const Renderer& r) { return json(r.receiveShadows()); },
                  [](Renderer& r, const json& j) { r.setReceiveShadows(FieldCodec<bool>::FromJson(j)); })
        .Property("lightmapIndex", "int", [](const Renderer& r) { return json(r.lightmapIndex()); },
                  [](Renderer& r, const json& j) { r.setLightmapIndex(FieldCodec<int>::FromJson(j)); })
        .Property("lightmapScaleOffset", "Vector4", [](const Renderer& r) { return json(r.lightmapScaleOffset()); },
                  [](Renderer& r, const json& j) { r.setLightmapScaleOffset(j.get<Vector4>()); })
        .Field("renderingLayerMask", &Renderer::renderingLayerMask);
  }
  // Adds no properties of its own and follows the block above, which ensures that its base is
  // known.
  if (!TypeRegistry::Find("MeshRenderer")) TypeBuilder<MeshRenderer, Renderer>("MeshRenderer", "Renderer");
}

namespace content {

// Meshes and materials get hand-written fillers, because their records hold a vertex blob and
// property maps that the registry properties above do not cover; the two components are filled
// property by property.
void RegisterGraphicsContentTypes() {
  RegisterGraphicsTypes();
  ContentTypes::RegisterAsset<Mesh>("Mesh", FillMesh);
  ContentTypes::RegisterAsset<Material>("Material", FillMaterial);
  RegisterComponent<MeshFilter>("MeshFilter");
  RegisterComponent<MeshRenderer>("MeshRenderer");
}

}  // namespace content
}  // namespace engine
