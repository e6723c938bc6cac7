/*
 * Prepares the game's resources as a state machine polled once a frame. Start fills the
 * AssetsAction queue and requests the Lua templates; Update answers false until the queue is empty
 * and the template flag is up, then does the remaining loading in a single call. The loading
 * stages ask AssetsVersionControl for real file names, so they come after the steps. They hand
 * their results over through shared objects, the bundle of LuaFileLoader and the statics of
 * ShaderManager.
 */
#include "startup/AppPreloading.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "assets/bundles/ABManager.h"
#include "assets/loaders/AssetsLoader.h"
#include "resources/materials/ShaderManager.h"
#include "assets/steps/CheckAssetsStep.h"
#include "assets/steps/DownloadStep.h"
#include "assets/steps/FileCheckStep.h"
#include "assets/steps/StepText.h"
#include "assets/steps/UnpackStep.h"
#include "assets/version/AssetsManager.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/Zip.h"
#include "framework/data/FileBytes.h"
#include "framework/device/JavaTool.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"

namespace fs = std::filesystem;
using ZRender::ShaderManager;

namespace {
// Built on first use and held by pointer, so that a reset can drop the object and the next
// Instance call makes a fresh one.
std::unique_ptr<AppPreloading>& Stored() {
  static std::unique_ptr<AppPreloading> instance;
  return instance;
}
}  // namespace

AppPreloading& AppPreloading::Instance() {
  auto& p = Stored();
  if (!p) p = std::make_unique<AppPreloading>();
  return *p;
}

// References taken from Instance earlier are dangling after this.
void AppPreloading::ResetForTests() { Stored().reset(); }

std::string AppPreloading::Tips() const {
  if (auto step = AssetsAction::GetCurrentStep()) return step->Tips();
  return steps::LanguageText("temp");
}

float AppPreloading::Progress() const {
  if (auto step = AssetsAction::GetCurrentStep()) return step->Progress();
  return LuaFileLoader::Instance().Prgreass();
}

void AppPreloading::Start() {
  AssetsVersionControl::LoadBuildInAssetsVersion();
  AssetsVersionControl::LoadRecordVersion();
  // Steps left from an earlier start are dropped first, otherwise a second Start would queue each
  // of them twice.
  AssetsAction::RemovAll();
  const auto& option = LocalSetting::assetsOption;
  // Unpacking is queued only in an Android player whose options set aab; with no options loaded it
  // is left out.
  if (engine::Application::IsAndroid() && !engine::Application::IsEditor() && option && option->aab) {
    AssetsAction::AddSetp<UnpackStep>()->Reset();
  }
  AssetsAction::AddSetp<CheckAssetsStep>();
  AssetsAction::AddSetp<CheckBasisStep>();
  // The file check is the default: it is skipped only when options exist and set noCheckAB.
  if (!(option && option->noCheckAB)) AssetsAction::AddSetp<FileCheckStep>();
  LoadLuaTemp();
}

void AppPreloading::LoadLuaTemp() {
  auto& loader = LuaFileLoader::Instance();
  // The boot chain makes the bundle; templates that arrive without one would be lost.
  if (!loader.bundle) loader.bundle = std::make_shared<LuaBundle>();
  // Each call takes a new number and the callback keeps its own copy. After two calls start_ is 2,
  // so the callback holding 1 changes nothing and only the one holding 2 raises the flag.
  const int start = ++start_;
  // Lowered before the request, so a callback that comes at once is not overwritten.
  m_LuaTempReady = false;
  loader.LoadTemps([this, start] {
    if (start == start_) m_LuaTempReady = true;
  });
}

bool AppPreloading::Update() {
  if (m_IsComplete) return true;
  if (auto current = AssetsAction::GetCurrentStep()) {
    // Only the basis step is started from here; the running test keeps it from being started again
    // on every frame it stays current.
    if (auto basis = std::dynamic_pointer_cast<CheckBasisStep>(current); basis && !basis->running) basis->Start();
    return false;
  }
  if (!m_LuaTempReady) return false;
  // Set before the stages run, so the sequence happens once even when a stage fails: the next call
  // returns at the top.
  m_IsComplete = true;
  AssetsVersionControl::SaveNetVersion();
  if (Stage("LoadLuaBundle", &AppPreloading::LoadLuaBundle, *this)) engine::Log::Info("luabundle set complete");
  // LoadManifest belongs to another class and does not fit Stage's member pointer, so the same
  // guard is written out here.
  try {
    ABManager::LoadManifest();
    engine::Log::Info("manifest set complete");
  } catch (const std::exception& e) {
    engine::Log::Error("LoadManifest: " + engine::MessageAndTrace(e));
  }
  if (Stage("LoadBasisAssets", &AppPreloading::LoadBasisAssets, *this)) engine::Log::Info("basisassets set complete");
  return true;
}

// Catches std::exception and what derives from it; anything else thrown passes through to the
// caller of Update.
bool AppPreloading::Stage(const char* name, void (AppPreloading::*stage)(), AppPreloading& self) {
  try {
    (self.*stage)();
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(name) + ": " + engine::MessageAndTrace(e));
    return false;
  }
}

void AppPreloading::LoadLuaBundle() {
  const std::string real = AssetsVersionControl::GetRealName("zip/abb0");
  if (real.empty()) throw std::runtime_error("the asset list names no main Lua pack (zip/abb0)");
  // The unpacked pack keeps the bundle suffix, so the integrity check counts it as present.
  auto unpacked = morvane::SafePath::Resolve(LocalSetting::AssetsPath, real + LocalSetting::ABSuffix);
  if (!unpacked) throw std::runtime_error("the main Lua pack's name was refused: " + real);
  std::error_code ec;
  // An existing file under this name counts as unpacked already, and the zip is not touched. With
  // the error code, a failed query reads as "not there" instead of throwing.
  if (!fs::is_regular_file(*unpacked, ec)) {
    // A zip in the assets folder wins over the one packaged with the app, which is asked for only
    // when the first cannot be read.
    std::optional<std::string> zip = morvane::Framework::ReadFileBytes(LocalSetting::AssetsPath + "/" + real + ".zip");
    if (!zip) {
      if (auto packaged = JavaTool::ReadFile(real + ".zip")) zip = std::string(packaged->begin(), packaged->end());
    }
    if (!zip) throw std::runtime_error("no zip of the main Lua pack: " + real + ".zip");
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(zip->data()), zip->size());
    // Only the first entry of the zip is used, with kMaxPackBytes as the size limit.
    const auto content = engine::zip::ReadEntry(bytes, 0, LuaFileLoader::kMaxPackBytes);
    // A temporary file renamed over the target: a pack cut short by a crash is never reused.
    morvane::Framework::WriteFileAtomically(
        *unpacked, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  }
  // Read back from disk in both cases, so a fresh pack and a reused one take the same path.
  auto pack = morvane::Framework::ReadFileBytes(*unpacked);
  if (!pack) throw std::runtime_error("the main Lua pack is gone: " + *unpacked);
  auto& loader = LuaFileLoader::Instance();
  if (!loader.bundle) loader.bundle = std::make_shared<LuaBundle>();
  loader.bundle->AddCode("abb0", *pack);
  engine::Log::Info("lua bundle set complete");
}

void AppPreloading::LoadBasisAssets() {
  ShaderList::RegisterType();
  const std::string path = AssetsVersionControl::GetNewAssetsPath("basis", "shaders");
  engine::AssetBundle* bundle = path.empty() ? nullptr : engine::AssetBundle::LoadFromFile(path);
  if (!bundle) engine::Log::Error("basis shaders: no bundle at \"" + path + "\"");
  ShaderManager::basisShaders = bundle;
  // The cast gives null for a missing asset and for one of another type alike; the null is stored,
  // logged and passed on below.
  auto* list = dynamic_cast<ShaderList*>(AssetsLoader::LoadAsset(bundle, "shaderlist.asset"));
  ShaderManager::shaderList = list;
  if (!list) engine::Log::Error("shader list set error");

  const std::string svc = AssetsVersionControl::GetNewAssetsPath("txt", "svc", ".txt");
  // An empty path means the asset list has no variant file: the stage then ends normally without a
  // warm-up.
  if (!svc.empty()) {
    auto variants = std::make_shared<VariantBundle>();
    variants->shaderList = list;
    ShaderManager::bundle = variants;
    auto bytes = morvane::Framework::ReadFileBytes(svc);
    if (!bytes) throw std::runtime_error("the shader-variant list is gone: " + svc);
    variants->Load(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (auto* runtime = ZFRuntime::Instance()) {
      runtime->StartRoutine(variants->WarmUpAll(20));
    } else {
      engine::Log::Error("no framework runtime to warm the shader variants up on");
    }
  }
  engine::Log::Info("set pack initial");
}
