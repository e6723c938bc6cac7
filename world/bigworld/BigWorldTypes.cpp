// Bundle descriptions of the big-world data assets and their authored value types.
#include <exception>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Log.h"
#include "world/bigworld/ComputeBufferData.h"
#include "world/bigworld/MaterialExtraData.h"
#include "world/bigworld/QuadTreeSceneData.h"
#include "world/bigworld/WorldSliceData.h"
#include "world/terrain/QTreeTerrainData.h"

namespace engine {

namespace {
template <class T>
void Take(const nlohmann::json& j, const char* name, T& field) {
  if (auto it = j.find(name); it != j.end() && !it->is_null()) field = FieldCodec<T>::FromJson(*it);
}
}  // namespace

template <>
struct FieldCodec<ZRender::Fixed4> {
  static std::string Name() { return "Fixed4"; }
  static nlohmann::json ToJson(const ZRender::Fixed4& f) { return {f.buf[0], f.buf[1], f.buf[2], f.buf[3]}; }
  static ZRender::Fixed4 FromJson(const nlohmann::json& j) {
    if (!j.is_array() || j.size() > 4) throw JsonValueError("expected at most four numbers");
    ZRender::Fixed4 f;
    for (std::size_t i = 0; i < j.size(); ++i) f.buf[i] = FieldCodec<uint16_t>::FromJson(j[i]);
    return f;
  }
};

template <>
struct FieldCodec<ZRender::InsRenderInfo> {
  static std::string Name() { return "InsRenderInfo"; }
  static nlohmann::json ToJson(const ZRender::InsRenderInfo& v) {
    return {{"max", v.max},
            {"index", FieldCodec<ZRender::Fixed4>::ToJson(v.index)},
            {"lightST", FieldCodec<ZRender::Fixed4>::ToJson(v.lightST)},
            {"matid", FieldCodec<ZRender::Fixed4>::ToJson(v.matid)}};
  }
  static ZRender::InsRenderInfo FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a LOD render list");
    ZRender::InsRenderInfo v;
    Take(j, "max", v.max);
    Take(j, "index", v.index);
    Take(j, "lightST", v.lightST);
    Take(j, "matid", v.matid);
    return v;
  }
};

template <>
struct FieldCodec<ZRender::LightInfoEx> {
  static std::string Name() { return "LightInfoEx"; }
  static nlohmann::json ToJson(const ZRender::LightInfoEx& v) {
    return {
        {"lightMod", v.lightMod}, {"lightMap", v.lightMap}, {"reflect", v.reflect}, {"lightST", v.lightST}};
  }
  static ZRender::LightInfoEx FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a light record");
    ZRender::LightInfoEx v;
    Take(j, "lightMod", v.lightMod);
    Take(j, "lightMap", v.lightMap);
    Take(j, "reflect", v.reflect);
    Take(j, "lightST", v.lightST);
    return v;
  }
};

template <>
struct FieldCodec<ZRender::InstanceGroup> {
  static std::string Name() { return "InstanceGroup"; }
  static nlohmann::json ToJson(const ZRender::InstanceGroup& v) {
    using L = FieldCodec<ZRender::InsRenderInfo>;
    return {{"layer", v.layer},
            {"layerMask", v.layerMask},
            {"lods", v.lods},
            {"maxSD", v.maxSD},
            {"lsd", v.lsd},
            {"lod0", L::ToJson(v.lod0)},
            {"lod1", L::ToJson(v.lod1)},
            {"lod2", L::ToJson(v.lod2)},
            {"renderCount", v.renderCount},
            {"lights", FieldCodec<std::vector<ZRender::LightInfoEx>>::ToJson(v.lights)}};
  }
  static ZRender::InstanceGroup FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected an instance group");
    ZRender::InstanceGroup v;
    Take(j, "layer", v.layer);
    Take(j, "layerMask", v.layerMask);
    Take(j, "lods", v.lods);
    Take(j, "maxSD", v.maxSD);
    Take(j, "lsd", v.lsd);
    Take(j, "lod0", v.lod0);
    Take(j, "lod1", v.lod1);
    Take(j, "lod2", v.lod2);
    Take(j, "renderCount", v.renderCount);
    Take(j, "lights", v.lights);
    return v;
  }
};

template <>
struct FieldCodec<ZRender::InstanceRender> {
  static std::string Name() { return "InstanceRender"; }
  static nlohmann::json ToJson(const ZRender::InstanceRender& v) {
    return {{"layer", v.layer}, {"subMesh", v.subMesh}, {"state", v.state}};
  }
  static ZRender::InstanceRender FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected an instance render");
    ZRender::InstanceRender v;
    Take(j, "layer", v.layer);
    Take(j, "subMesh", v.subMesh);
    Take(j, "state", v.state);
    return v;
  }
};

}  // namespace engine

namespace ZRender {

void QuadTreeWorldData::RegisterType() {
  if (engine::TypeRegistry::Find("QuadTreeWorldData")) return;
  engine::TypeBuilder<QuadTreeWorldData, engine::DataAsset>("QuadTreeWorldData", "DataAsset")
      .Field("fars", &QuadTreeWorldData::fars)
      .Field("GrassEnd", &QuadTreeWorldData::GrassEnd)
      .Field("insGroups", &QuadTreeWorldData::insGroups)
      .Field("insRenders", &QuadTreeWorldData::insRenders)
      .Field("PrefabGuids", &QuadTreeWorldData::PrefabGuids)
      .Field("qtreesID", &QuadTreeWorldData::qtreesID)
      .Field("entitiesID", &QuadTreeWorldData::entitiesID)
      .Field("othersID", &QuadTreeWorldData::othersID)
      .Field("insID", &QuadTreeWorldData::insID)
      .Field("insrcs", &QuadTreeWorldData::insrcs)
      .Field("effCount", &QuadTreeWorldData::effCount)
      .Field("Data", &QuadTreeWorldData::Data, "TextAsset")
      .Field("srpIns", &QuadTreeWorldData::srpIns)
      .Field("mat", &QuadTreeWorldData::mat)
      .Field("mesh", &QuadTreeWorldData::mesh)
      .Field("particle", &QuadTreeWorldData::particle)
      .Field("ptcFab", &QuadTreeWorldData::ptcFab)
      .Register();
  engine::content::RegisterRegistryAsset<QuadTreeWorldData>("QuadTreeWorldData");
}

void QuadTreeSceneData::RegisterType() {
  if (engine::TypeRegistry::Find("QuadTreeSceneData")) return;
  engine::TypeBuilder<QuadTreeSceneData, engine::DataAsset>("QuadTreeSceneData", "DataAsset")
      .Field("worldData", &QuadTreeSceneData::worldData, "QuadTreeWorldData")
      .Field("terrainData", &QuadTreeSceneData::terrainData, "QTreeTerrainData[]")
      .Field("complexData", &QuadTreeSceneData::complexData, "ComplexData")
      .Field("reflectParams", &QuadTreeSceneData::reflectParams)
      .Field("GlobalKw", &QuadTreeSceneData::GlobalKw)
      .Field("meshData", &QuadTreeSceneData::meshData)
      .Field("renderCount", &QuadTreeSceneData::renderCount)
      .Field("occBox", &QuadTreeSceneData::occBox)
      .Field("inverse", &QuadTreeSceneData::inverse)
      .Register();
  engine::content::RegisterRegistryAsset<QuadTreeSceneData>("QuadTreeSceneData");
}

void WorldSystemRenderData::RegisterType() {
  if (engine::TypeRegistry::Find("WorldSystemRenderData")) return;
  engine::TypeBuilder<WorldSystemRenderData, engine::DataAsset>("WorldSystemRenderData", "DataAsset")
      .Field("InsGroupCount", &WorldSystemRenderData::InsGroupCount)
      .Field("guids", &WorldSystemRenderData::guids)
      .Register();
  engine::content::RegisterRegistryAsset<WorldSystemRenderData>("WorldSystemRenderData");
}

void RegisterBigWorldTypes() {
  ComplexData::RegisterType();
  ComputeBufferData::RegisterType();
  MaterialExtraData::RegisterType();
  QuadTreeWorldData::RegisterType();
  QuadTreeSceneData::RegisterType();
  QTreeTerrainData::RegisterType();
  WorldSystemRenderData::RegisterType();
  BigWorld::WorldSliceData::RegisterType();
}

}  // namespace ZRender

namespace ZRender::BigWorld {

void WorldSliceData::Initial() {
  qtrees.clear();
  entities.clear();
  lightST.clear();
  lightInd.clear();
  renderIDs = nullptr;
  lightmap = nullptr;
  try {
    table_ = Buffer();
    table_.Read(dat);
    if (auto l = table_.Get2<QTInfo>(id_qt)) qtrees.assign(l->begin(), l->end());
    if (auto l = table_.Get2<EntityInfo>(id_en)) entities.assign(l->begin(), l->end());
    if (auto l = table_.Get2<Vector4>(id_lightst)) lightST.assign(l->begin(), l->end());
    if (auto l = table_.Get2<uint8_t>(id_lightin)) lightInd.assign(l->begin(), l->end());
    renderIDs = table_.Get<uint16_t>(id_render);
    lightmap = table_.Get<uint8_t>(id_map);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("world slice '") + name() + "' cannot be read: " + e.what());
    qtrees.clear();
    entities.clear();
    lightST.clear();
    lightInd.clear();
    renderIDs = nullptr;
    lightmap = nullptr;
  }
}

void WorldSliceData::RegisterType() {
  if (engine::TypeRegistry::Find("WorldSliceData")) return;
  engine::TypeBuilder<WorldSliceData, engine::DataAsset>("WorldSliceData", "DataAsset")
      .Field("x", &WorldSliceData::x)
      .Field("z", &WorldSliceData::z)
      .Field("dat", &WorldSliceData::dat)
      .Field("id_qt", &WorldSliceData::id_qt)
      .Field("id_en", &WorldSliceData::id_en)
      .Field("id_lightst", &WorldSliceData::id_lightst)
      .Field("id_lightin", &WorldSliceData::id_lightin)
      .Field("id_render", &WorldSliceData::id_render)
      .Field("id_map", &WorldSliceData::id_map)
      .Register();
  engine::content::RegisterRegistryAsset<WorldSliceData>("WorldSliceData");
}

}  // namespace ZRender::BigWorld
