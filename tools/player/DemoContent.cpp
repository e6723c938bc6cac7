/*
 * Builds a self-contained demo on disk: a server folder with the downloadable content and an app
 * folder with what the player starts from. Write completes the hot-update content in memory, lets
 * it write the server tree, then derives further files and copies from that tree and puts a marker
 * file last. Present looks for the marker and a few key files to tell whether a demo is there.
 * AppSettings produces the ini text whose sections point at the folders Write made, so paths and
 * section names have to agree between them.
 */
#include "tools/player/DemoContent.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/io/Zip.h"
#include "tools/content/BundleWriter.h"
#include "tools/content/HotUpdateContent.h"
#include "tools/content/LuaPackWriter.h"
#include "tools/content/MediaWriter.h"
#include "tools/player/DemoWorld.h"

namespace morvane::tools {
namespace {

namespace fs = std::filesystem;

// The scripts' entry point: it says what of the system it reaches, takes a template, asks a
// loader for a bundle's text and hands the start screen back.
constexpr const char* kMainLua = R"lua(
local function reach(name)
  local value = _G
  for part in name:gmatch("[^.]+") do
    if type(value) ~= "table" and type(value) ~= "userdata" then return false end
    value = value[part]
  end
  return value ~= nil
end

function Main()
  print("Main: the client is running")
  local names = {"LocalSetting", "MacroDefinition", "AppVersion", "AssetsAction", "Game.LocalLoader",
                 "Game.ImageLoader", "Game.SingleAssetLoader", "Game.AudioLoader", "AppStartUIControl",
                 "Game.DoMoveUtils", "Game.UIUtils"}
  local found, missing = {}, {}
  for _, name in ipairs(names) do
    if reach(name) then found[#found + 1] = name else missing[#missing + 1] = name end
  end
  print("Main: reaches " .. table.concat(found, ", "))
  if #missing > 0 then print("Main: cannot reach " .. table.concat(missing, ", ")) end
  local ok, item = pcall(require, "config/template/item")
  print("Main: template item " .. (ok and type(item) == "table" and tostring(item.id) or "not found"))
  Game.LocalLoader.LoadTextAsync("uimain/panel", function(text) print("Main: the panel bundle says " .. tostring(text)) end)
  ZRender.ZSceneMgr.LoadSceneAsync("demoworld")
  print("Main: loading the big world demoworld")
  local screen = AppStartUIControl.Find()
  if screen then
    screen:UpdateProgress("ready", 1, 0)
    screen:LoadComplete()
  end
end
)lua";

// The "component" values name other entries of the same array: "progressbar" uses "bar", and the
// buttons use "button", both defined further down. Renaming one of those entries means changing
// each reference to it.
constexpr const char* kScreens = R"json({
  "name": "appstart",
  "components": [
    { "name": "appstart", "width": 1280, "height": 720, "children": [
        { "name": "bgImg", "type": "loader", "width": 1280, "height": 720 },
        { "name": "logo", "type": "loader", "x": 512, "y": 80, "width": 256, "height": 128 },
        { "name": "progressbar", "component": "bar", "y": 640 },
        { "name": "tips", "type": "richtext", "y": 690,
          "text": "Need help? <a href=\"https://morvane.example/help\">Read the guide</a>" },
        { "name": "versionTxt", "type": "text", "x": 16, "y": 16, "fontSize": 16, "color": "#ffffff" },
        { "name": "popup", "type": "component", "visible": false, "children": [
            { "name": "content", "type": "text", "fontSize": 22 },
            { "name": "etermineBtn", "component": "button", "title": "OK" },
            { "name": "cancelBtn", "component": "button", "title": "Cancel" } ] } ] },
    { "name": "bar", "width": 1280, "height": 40, "children": [
        { "name": "progerssBar", "type": "progressbar", "max": 100, "width": 1200, "height": 12 },
        { "name": "tips", "type": "text", "y": 16, "fontSize": 18, "color": "#ffffff" } ] },
    { "name": "button", "type": "button", "width": 160, "height": 48, "children": [
        { "name": "title", "type": "text", "fontSize": 20 } ] },
    { "name": "login", "width": 1280, "height": 720, "children": [
        { "name": "serverCb", "type": "combobox", "x": 440, "y": 260, "width": 400, "height": 48,
          "children": [ { "name": "title", "type": "text", "fontSize": 20 } ] },
        { "name": "openidTxt", "type": "input", "x": 440, "y": 330, "width": 400, "height": 48,
          "prompt": "OpenId", "maxLength": 32 },
        { "name": "enterGameBtn", "component": "button", "x": 560, "y": 420, "title": "Enter" },
        { "name": "offlineBtn", "component": "button", "x": 560, "y": 490, "title": "Offline" } ] }
  ]
})json";

constexpr std::string_view kApkManifest = "<manifest package=\"morvane.demo\" versionName=\"1.0.0\"/>\n";

void WriteText(const fs::path& path, const std::string& text) { WriteFileAtomic(path, text); }

}  // namespace

// Changes to content belong before WriteServer, since the later steps work on the files it wrote.
// Running this again over an existing demo is expected: the folder copies overwrite what is there.
void DemoContent::Write(const fs::path& out) {
  HotUpdateContent content = HotUpdateContent::Demo();
  // No first-pack part record: nothing on the client fetches one, so all missing files form one
  // download.
  content.firstpack = "0";
  // "Main.lua" is the main pack's chunk "main".
  content.mainChunks["main"] = kMainLua;
  // The big world Main.lua loads, downloaded with the rest.
  DemoWorld::Add(content.folder);
  // Comes after DemoWorld::Add, so the folder already holds the big world when the manifest is
  // added.
  content.folder.AddManifest();
  std::vector<LuaPackEntry> entries;
  // Built from the whole chunk map, so the "main" set above is packed along with the other chunks
  // of the demo content.
  for (const auto& [name, text] : content.mainChunks) entries.push_back({name, text, true});
  const std::string pack = WriteLuaPack(entries);
  // The same pack is kept in content.mainPack and, zipped as "abb0.bytes", added to the folder.
  // Both have to be in place before WriteServer.
  content.mainPack.assign(pack.begin(), pack.end());
  content.folder.AddFile("zip/abb0", engine::zip::Write({{"abb0.bytes", content.mainPack}}), ".zip");

  const fs::path server = out / "server";
  // The steps below read the template list and copy the assetsbundle folder from this tree, so
  // they cannot move above this call.
  content.WriteServer(server);
  // Channel builds name the template list by the document's template version (0 here).
  {
    std::ifstream list(server / "temp/temp_md5_zip_1.json", std::ios::binary);
    // Byte for byte the list numbered 1 under a second name; both streams of data stay identical
    // because the file is read in binary mode.
    WriteText(server / "temp/temp_md5_zip_0.json",
              std::string((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>()));
  }
  // The start screen's background, and the review server's own version document.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(64 * 36 * 4));
  // Four bytes make a pixel, so i / 4 is the pixel index and its remainder by 64 the column. The
  // second byte climbs from 40 at the left edge to 103 at the right and starts again at 40 with
  // pixel 64, the next row; the other bytes are constant.
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 24;
    pixels[i + 1] = static_cast<uint8_t>(40 + (i / 4) % 64);
    pixels[i + 2] = 96;
    pixels[i + 3] = 255;
  }
  WriteFileAtomic(server / "res/loading.jpg", Png(64, 36, pixels));
  WriteText(server / "review/version.json", content.VersionJson());
  // The app the server publishes, for an app package older than the document's version.
  const auto apk = engine::zip::Write({{"AndroidManifest.xml", std::vector<uint8_t>(kApkManifest.begin(), kApkManifest.end())},
                                       {"classes.dex", std::vector<uint8_t>(4096, 0x5a)}});
  // Present builds the same name from AppVersion, so after a change of that constant an older demo
  // counts as absent.
  WriteFileAtomic(server / ("apks/app" + std::string(AppVersion) + ".apk"), apk);
  // The review section and the login section "test" keep their assets at addresses of their
  // own on the same server, with the same files.
  for (const char* own : {"review", "test"}) {
    std::error_code ec;
    fs::create_directories(server / own, ec);
    // Without overwrite_existing a second run would fail on the files of the first. The error_code
    // form reports a failure instead of throwing, so the message below can name the section.
    fs::copy(server / "assetsbundle", server / own / "assetsbundle",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    // Skipped after a failed first copy, because a successful second one would clear ec and hide
    // the error.
    if (!ec) fs::copy(server / "apks", server / own / "apks", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot write the demo's " + std::string(own) + " assets: " + ec.message());
  }

  const fs::path app = out / "app";
  BundleWriter screens("ui/appstart.ab");
  screens.AddText("ui/appstart/package.json", kScreens);
  screens.Write(app / "res/ui/appstart.ab");
  WriteText(app / "Lan.ini",
            "[region]\nlan=default\ndefault=en\n[en]\ncheckTip=Checking for updates\ntemp=Loading scripts\n");
  WriteText(app / "res/buildin.ini", "[build]\nname=morvane demo\nversion=" + std::string(AppVersion) + "\n");
  // Written last: its presence says the demo is whole.
  WriteText(out / "demo.txt", "morvane demo content; the player writes app/BaseSetting.ini at start\n");
}

// The marker alone is not enough: a demo that lost one of the listed files, or was written before
// they belonged to it, also counts as absent. File contents are not looked at. The error_code
// overloads make a missing path or folder plain false instead of an exception.
bool DemoContent::Present(const fs::path& out) {
  std::error_code ec;
  return fs::is_regular_file(out / "demo.txt", ec) && fs::is_regular_file(out / "server/assetsbundle/version.json", ec) &&
         fs::is_regular_file(out / "app/res/ui/appstart.ab", ec) &&
         fs::is_regular_file(out / ("server/apks/app" + std::string(AppVersion) + ".apk"), ec) &&
         fs::is_regular_file(out / "server/test/assetsbundle/version.json", ec);
}

// baseUrl has to end with a slash, because the folder names are appended directly: "HOST/" gives
// "HOST/temp/", but "HOST" would give "HOSTtemp/".
std::string DemoContent::AppSettings(const Settings& s) {
  const std::string& base = s.baseUrl;
  // Template points at the shared temp folder in every section. extra is appended as it stands, so
  // it must be empty or end with a newline, or the next section's header would join its last line.
  auto section = [&](const std::string& name, const std::string& assets, const std::string& ver, int channel,
                     const std::string& extra) {
    return "[" + name + "]\nAssetsUrl=" + assets + "\nVer=" + ver + "\nTemplate=" + base + "temp/\nLan=en\nChannel=" +
           std::to_string(channel) + "\n" + extra;
  };
  // net picks the section by name, and s.section is not checked here, so callers should take it
  // from Sections. "test" has its own assets but shares the main version document, while "review"
  // has its own of both. "store" uses the main assets and names "review" as its RVServer.
  return "[Option]\nnet=" + s.section + "\nappVersion=" + s.appVersion + "\naab=False\nnoCheckAB=False\n" +
         section("local", base, base + "assetsbundle/version.json", 0, "") +
         section("test", base + "test/", base + "assetsbundle/version.json", 0, "") +
         section("store", base, base + "assetsbundle/version.json", 1, "RVServer=review\n") +
         section("review", base + "review/", base + "review/version.json", 1, "");
}

// Keep this list in step with the sections that AppSettings writes; a name without a section there
// would leave net pointing at nothing.
std::vector<std::string> DemoContent::Sections() { return {"local", "test", "store", "review"}; }

}  // namespace morvane::tools
