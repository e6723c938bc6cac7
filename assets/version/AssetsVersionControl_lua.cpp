// Scripts reach the asset lists and lookups, the bundle-use record and the version comparisons
// of AssetsVersionControl, with the two section constants of its binding, and everything of
// AssetsManager. The lists are handed out as they are: the net assets list as an opaque table,
// the built-in list as a sequence of entry paths. Forms that differ only in an output parameter
// are one function here, whose extra result the first form's callers leave alone.
#include <algorithm>

#include "assets/Assets_lua.h"
#include "assets/version/AssetsManager.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/lua/LuaState.h"

// Fills one Lua state. The bindings point at the C++ statics or call them through lambdas without
// captures, so every state opened this way works on the same lists and the same record.
void OpenAssetsVersionControl(engine::lua::LuaState& state) {
  using AVC = AssetsVersionControl;
  using morvane::Framework::FastIni;
  namespace lua = engine::lua;
  // Asks the state itself instead of keeping a flag, so a second state still gets its own
  // bindings.
  if (state.Binds<AVC>("GetAssetsPath")) return;  // opened already

  // No members are bound, so scripts can hold the table and pass it on but look things up through
  // AssetsVersionControl.
  state.Class<FastIni>("morvane.Framework.FastIni");

  // GetNewAssetsPath, GetRecord and UploadRecord are bound twice, their forms differing in the
  // number of arguments. Overloaded methods go through lambdas because a plain member address
  // would not say which overload is meant.
  state.Class<AVC>("AssetsVersionControl")
      .StaticProperty("sec_Public", [] { return std::string(AVC::sec_Public); })
      .StaticProperty("sec_Basis", [] { return std::string(AVC::sec_Basis); })
      .StaticProperty(
          "BuildInAssets",
          []() -> std::optional<std::vector<std::string>> {
            // A list that was never loaded stays distinct from a loaded but empty one.
            if (!AVC::BuildInAssets) return std::nullopt;
            // The script receives a copy: changing the sequence has no effect on lookups until it
            // is assigned back as a whole.
            std::vector<std::string> paths(AVC::BuildInAssets->begin(), AVC::BuildInAssets->end());
            // An unordered_set has no fixed iteration order; sorting gives the same sequence for
            // the same content.
            std::sort(paths.begin(), paths.end());
            return paths;
          },
          [](std::optional<std::vector<std::string>> paths) {
            // Assigning builds a new set, in which duplicates collapse. Assigning no list clears
            // it, and then nothing counts as built in.
            AVC::BuildInAssets =
                paths ? std::make_shared<std::unordered_set<std::string>>(paths->begin(), paths->end()) : nullptr;
          })
      .StaticProperty("NetVersion", &AVC::NetVersion)
      .StaticProperty("buildInAssVersion", &AVC::buildInAssVersion)
      .StaticProperty("abUseRecords", &AVC::abUseRecords)
      // A path, or the list's bytes as a sequence of numbers.
      .Static("LoadNetVersion", lua::Raw{[](lua_State* L) -> int {
                std::shared_ptr<FastIni> table;
                // The type of the first argument picks the overload: a table goes to the byte
                // form, everything else is read as a path.
                if (lua_type(L, 1) == LUA_TTABLE) {
                  // The vector has to outlive the span made from it, which holds because the load
                  // finishes within this call.
                  std::vector<uint8_t> bytes = lua::Stack<std::vector<uint8_t>>::Get(L, 1);
                  table = AVC::LoadNetVersion(std::span<const uint8_t>(bytes));
                } else {
                  table = AVC::LoadNetVersion(lua::Stack<std::string>::Get(L, 1));
                }
                // This is the same object NetVersion holds, so a later load changes what the
                // script sees through it.
                lua::Push(L, table);
                return 1;
              }})
      .Static("LoadBuildInAssetsVersion", &AVC::LoadBuildInAssetsVersion)
      .Static("ExsistBuildInValue", &AVC::ExsistBuildInValue)
      .Static("LoadRecordVersion", &AVC::LoadRecordVersion)
      .Static("SaveNetVersion", &AVC::SaveNetVersion)
      .Static("SaveRecord", &AVC::SaveRecord)
      .Static("ReplaceAssetsRecord", &AVC::ReplaceAssetsRecord)
      .Static("GetAssetsPath", &AVC::GetAssetsPath)
      .Static("GetNewAssetsPath",
              [](const std::string& sec, const std::string& key) { return AVC::GetNewAssetsPath(sec, key); })
      .Static("GetNewAssetsPath", [](const std::string& sec, const std::string& key, const std::string& suffix) {
        // Uses the caller's suffix, where the two-argument form takes LocalSetting::ABSuffix.
        return AVC::GetNewAssetsPath(sec, key, suffix);
      })
      .Static("GetNetFilePath",
              [](const std::string& sec, const std::string& key, std::optional<std::string>& realName) {
                // The lambda accepts plain strings, which convert to the StringSpan parameters of
                // the method.
                return AVC::GetNetFilePath(sec, key, realName);
              })
      .Static("GetBuildInPath", [](const std::string& sec, const std::string& key, std::string& realName) {
        // Only the form with realName is bound: a filled realName beside an empty path tells the
        // script that the asset is listed but not built in.
        return AVC::GetBuildInPath(sec, key, realName);
      })
      .Static("GetRealName", &AVC::GetRealName)
      .Static("GetAssetsSize", &AVC::GetAssetsSize)
      .Static("GetNetValue",
              [](const std::string& block, const std::string& key) { return AVC::GetNetValue(block, key); })
      .Static("ExsitsAsset", &AVC::ExsitsAsset)
      .Static("QueryKeyValueWithGUID", &AVC::QueryKeyValueWithGUID)
      .Static("AddRecord", &AVC::AddRecord)
      .Static("GetRecord", [] { return AVC::GetRecord(); })
      .Static("GetRecord", [](int32_t index) {
        // index is a local copy that the call moves to the end of the record. It has to run before
        // the tuple is built so that the new position goes out with the text; the script passes
        // that number in next time to get only newer keys.
        std::string text = AVC::GetRecord(index);
        return std::tuple<std::string, int32_t>{text, index};
      })
      .Static("SaveLoadRecord", &AVC::SaveLoadRecord)
      .Static("SaveRecordTime", &AVC::SaveRecordTime)
      .Static("WriteRecord", &AVC::WriteRecord)
      .Static("UploadRecord", [](const std::string& url, const std::string& saveFolder, bool overwrite) {
        // Returns once the task is posted; the script gets no result, and success or failure shows
        // in the log only.
        AVC::UploadRecord(url, saveFolder, overwrite);
      })
      .Static("UploadRecord", [] { AVC::UploadRecord(); })
      .Static("CompareNumber", &AVC::CompareNumber)
      .Static("CompareVersion2", &AVC::CompareVersion2)
      .Static("CompareVersion", &AVC::CompareVersion);

  // Scripts can create these records themselves, unlike the two classes around it, which are bound
  // through static members only.
  state.Class<AssetsInfo>("AssetsInfo")
      .Constructor<>()
      .Property("block", &AssetsInfo::block)
      .Property("key", &AssetsInfo::key)
      .Property("value", &AssetsInfo::value)
      .Property("name", &AssetsInfo::name)
      .Property("suffix", &AssetsInfo::suffix)
      .Property("cname", &AssetsInfo::cname)
      .Property("len", &AssetsInfo::len)
      .Property("offset", &AssetsInfo::offset);

  using M = AssetsManager;
  state.Class<M>("AssetsManager")
      .StaticProperty("assets", &M::assets)
      .StaticProperty("lens", &M::lens)
      .StaticProperty("remains", &M::remains)
      .StaticProperty("remainDownload", &M::remainDownload)
      .StaticProperty("AllAssetsLen", &M::AllAssetsLen)
      .StaticProperty("TotalPackLength", &M::TotalPackLength)
      .StaticProperty("BuildInLength", &M::BuildInLength)
      .StaticProperty("OtherPackLength", &M::OtherPackLength)
      .Static("GetRemainAssets", &M::GetRemainAssets)
      .Static("GetFristPartsAssets", &M::GetFristPartsAssets)
      .Static("GetRemainPartsAssets", &M::GetRemainPartsAssets)
      .Static("GetAllPartsAssets", &M::GetAllPartsAssets)
      .Static("DownloadRemainAssets", &M::DownloadRemainAssets);
}
