// Building data and material data blocks from arbitrary bytes: the first bytes choose the entry
// numbers, the rest is the table blob. Reading never crashes; what it hands out lies in the blob.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/graphics/Material.h"
#include "world/bigworld/ComplexData.h"
#include "world/bigworld/MaterialExtraData.h"

// Bytes 0 to 5 are entry numbers and the blob starts at byte 6, so shorter inputs are skipped.
// Both halves parse that same blob: the building with numbers 0 to 3, the material data with 4 and
// 5.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  if (size < 6) return 0;
  // Going through int8_t keeps the sign: byte 0xFF gives entry -1 and 0x7F gives 127, so negative
  // numbers are tried too.
  auto id = [&](int i) { return static_cast<int32_t>(static_cast<int8_t>(data[i])); };
  auto* building = engine::Object::New<ZRender::ComplexData>();
  building->id0 = id(0);
  building->id1 = id(1);
  building->id2 = id(2);
  building->id3 = id(3);
  building->bd.assign(data + 6, data + size);
  building->Initial();
  // The total is thrown away; adding to it reads a field of each element handed out, so a range
  // reaching outside the blob is really touched.
  float sum = 0;
  if (building->prefabs)
    for (const auto& p : *building->prefabs) sum += p.maxSD;
  if (building->rinfos)
    for (const auto& r : *building->rinfos) sum += r.trans.m00;
  for (const auto& l : building->lights)
    if (l)
      for (const auto& m : *l) sum += m.lightST.x;
  if (building->renders)
    for (const auto& r : *building->renders) sum += r.subMesh;
  (void)sum;
  engine::Object::DestroyImmediate(building);

  auto* extra = engine::Object::New<ZRender::MaterialExtraData>();
  auto* text = engine::Object::New<engine::TextAsset>();
  auto* mat = engine::Object::New<engine::Material>();
  text->setBytes(std::vector<uint8_t>(data + 6, data + size));
  extra->Data = text;
  extra->floatBuffers.resize(2);
  extra->floatBuffers[0].DataID = id(4);
  extra->floatBuffers[0].mats = {mat};
  extra->floatBuffers[0].key = "_F";
  // This buffer keeps its material list and key as resize left them, while the other two name a
  // material.
  extra->floatBuffers[1].DataID = id(5);
  extra->float4Buffers.resize(1);
  // Same entry number as the first float buffer, so one table entry is read both as floats and as
  // four-component values.
  extra->float4Buffers[0].DataID = id(4);
  extra->float4Buffers[0].mats = {mat};
  extra->float4Buffers[0].key = "_V";
  extra->Initial();
  // Destroyed first, since it still points to the text and the material.
  engine::Object::DestroyImmediate(extra);
  engine::Object::DestroyImmediate(text);
  engine::Object::DestroyImmediate(mat);
  return 0;
}
