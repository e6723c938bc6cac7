/*
 * Decodes the binary list of shader variants and warms them up over several frames. Load reads the
 * keyword table first, because the variants that follow refer to it by index, and resolves each
 * shader by name through the shader list. The routine then walks the result in order with one
 * temporary collection, and drops both tables at the end, so another warm-up has nothing to do
 * until Load runs again.
 */
#include "assets/shaders/VariantBundle.h"

#include "assets/shaders/NoCoverage.h"
#include "engine/core/Time.h"
#include "engine/graphics/ShaderVariantCollection.h"
#include "framework/data/ByteFixStream.h"
#include "framework/data/DataError.h"

namespace {

int64_t NowTicks() {
  return static_cast<int64_t>(engine::Time::GetClock().NowSeconds() * static_cast<double>(engine::Time::TicksPerSecond));
}

// One variant into the collection, warmed and cleared; false when there is nothing at `index`.
bool WarmOne(VariantBundle& bundle, engine::ShaderVariantCollection* svc, std::size_t index) {
  if (!svc || !bundle.all || index >= bundle.all->size()) return false;
  const auto& v = (*bundle.all)[index];
  svc->Add(engine::ShaderVariant{v.shader, v.passType, v.keywords ? *v.keywords : std::vector<std::string>{}});
  svc->WarmUp();
  // Emptied so that the next WarmUp call covers only the variant added next.
  svc->Clear();
  return true;
}

void Finish(VariantBundle& bundle, engine::ShaderVariantCollection* svc) {
  bundle.all.reset();
  bundle.table.reset();
  if (svc) engine::Object::DestroyImmediate(svc);
}

// `keep` is held in the coroutine's frame, so a shared bundle outlives each suspension.
MORVANE_NO_COVERAGE engine::Routine WarmUp(VariantBundle* bundle, std::shared_ptr<VariantBundle> keep, int32_t max) {
  engine::Handle<engine::ShaderVariantCollection> svc = engine::Object::New<engine::ShaderVariantCollection>();
  const std::size_t count = bundle->all ? bundle->all->size() : 0;
  const int64_t budget = static_cast<int64_t>(max) * 10000;
  int64_t start = NowTicks();
  for (std::size_t index = 0; index < count; ++index) {
    if (!WarmOne(*bundle, svc.get(), index)) break;
    // Tested after a variant, so even a `max` of 0 warms one per frame; a `max` of 5 gives 50000
    // ticks.
    if (NowTicks() - start >= budget) {
      co_await engine::NextFrame{};
      start = NowTicks();
    }
  }
  Finish(*bundle, svc.get());
}

}  // namespace

void VariantBundle::Load(std::span<const uint8_t> dat) {
  using morvane::Framework::DataError;
  all.emplace();
  morvane::Data::Extension::ByteFixStream s{dat, 0};
  const int k = s.ReadByte();
  table.emplace();
  table->reserve(static_cast<std::size_t>(k));
  // An unreadable keyword becomes an empty string, so later ones keep their index.
  for (int i = 0; i < k; ++i) table->push_back(s.ReadShortString().value_or(std::string()));
  const int shaders = s.ReadByte();
  for (int r = 0; r < shaders; ++r) {
    std::optional<std::string> name = s.ReadShortString();
    ShaderList* list = shaderList.get();
    engine::Shader* shader = name && list ? list->FindA(*name) : nullptr;
    const int passType = s.ReadByte();
    const int variants = s.ReadByte();
    for (int v = 0; v < variants; ++v) {
      const int n = s.ReadByte();
      if (!shader) {
        s.ReadBytes(n);  // a shader the list does not hold: its variants are passed over
        continue;
      }
      Variant rec{shader, passType, std::nullopt};
      if (n > 0) {
        rec.keywords.emplace();
        for (int i = 0; i < n; ++i) {
          const int index = s.ReadByte();
          // With k = 3 the last valid index is 2; on a throw the unfinished variant is not added.
          if (index >= k)
            throw DataError(DataError::Kind::IndexOutOfRange,
                            "shader-variant list: keyword " + std::to_string(index) + " of a table of " + std::to_string(k));
          rec.keywords->push_back((*table)[static_cast<std::size_t>(index)]);
        }
      }
      all->push_back(std::move(rec));
    }
  }
}

// Without a shared owner lock() gives null, and the caller must keep the bundle alive.
engine::Routine VariantBundle::WarmUpAll(int32_t max) { return WarmUp(this, weak_from_this().lock(), max); }
