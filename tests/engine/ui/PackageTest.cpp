/*
 * Loads UI package descriptions from text, bytes, parsed documents and bundles, builds objects
 * from them and checks their names, kinds and texts. Packages are registered by name, so a test
 * adds one first and then asks for objects by package and component or by URL. The branch and the
 * string table take effect while objects are made, which is why tests compare an object made
 * before the change with one made after it. Bad input must throw and leave the earlier package or
 * table in place. The bundle tests also follow when the bundle behind a package is unloaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "UiTestFixture.h"
#include "engine/content/AssetBundle.h"
#include "tools/content/BundleWriter.h"

using namespace engine;
using namespace engine::ui;

namespace {

class PackageTest : public uitest::UiTest {};

// Wraps a comma-separated list of component objects into a description of a package named p, the
// same name as the package that the malformed cases must not replace.
std::string Cycle(const std::string& body) { return R"({"name":"p","components":[)" + body + "]}"; }

TEST_F(PackageTest, ComponentsHaveTheirNamedChildrenOfTheirKinds) {
  auto pkg = Package::AddPackageFromText(uitest::kAppStart);
  EXPECT_EQ(Package::GetByName("appstart"), pkg);
  auto screen = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->name(), "appstart");
  EXPECT_EQ(screen->packageName(), "appstart");
  EXPECT_EQ(screen->width(), 1280);

  auto bar = screen->GetChild<UIComponent>("progressbar");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->resourceName(), "bar");
  EXPECT_EQ(bar->y(), 600);
  auto pro = bar->GetChild<ProgressBar>("progerssBar");
  ASSERT_TRUE(pro);
  EXPECT_EQ(pro->max(), 100);
  EXPECT_EQ(bar->GetChild<TextField>("tips")->text(), "checking");

  auto tips = screen->GetChild<RichTextField>("tips");
  ASSERT_TRUE(tips);
  EXPECT_EQ(tips->plainText(), "see help");
  auto version = screen->GetChild<TextField>("versionTxt");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->textFormat().size, 18);
  EXPECT_FLOAT_EQ(version->textFormat().color.a, 128 / 255.0f);
  EXPECT_TRUE(screen->GetChild<Loader>("bgImg"));
  EXPECT_FALSE(screen->GetChild<TextField>("bgImg"));  // another kind reads as missing
  EXPECT_FALSE(screen->GetChild("nothing"));

  auto popup = screen->GetChild<UIComponent>("popup");
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->visible());
  auto yes = popup->GetChild<Button>("etermineBtn");
  ASSERT_TRUE(yes);
  EXPECT_EQ(yes->title(), "yes");
  EXPECT_EQ(yes->GetTextField()->text(), "yes");
  EXPECT_EQ(popup->GetChild<Button>("cancelBtn")->title(), "no");
  // A dot in the path steps into a child: first popup on the screen, then content inside it.
  EXPECT_EQ(screen->GetChildByPath("popup.content")->text(), "sure?");

  auto login = Package::CreateObject("appstart", "login")->As<UIComponent>();
  auto servers = login->GetChild<ComboBox>("serverCb");
  ASSERT_TRUE(servers);
  EXPECT_EQ(servers->selectedIndex(), 0);
  EXPECT_EQ(servers->GetTextField()->text(), "dev");
  EXPECT_EQ(login->GetChild<TextInput>("openidTxt")->maxLength(), 8);

  // Every object made is its own: a second screen shares nothing with the first.
  auto again = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  EXPECT_NE(again->GetChild("tips"), screen->GetChild("tips"));
}

TEST_F(PackageTest, UnknownPackageOrComponentGivesNullAndAnError) {
  Package::AddPackageFromText(uitest::kAppStart);
  // Lookups that fail return null and log the name they looked for; they do not throw.
  EXPECT_FALSE(Package::CreateObject("nope", "appstart"));
  EXPECT_TRUE(Log::Contains("UI package not found: nope"));
  EXPECT_FALSE(Package::CreateObject("appstart", "nope"));
  EXPECT_TRUE(Log::Contains("UI component not found: appstart/nope"));
  EXPECT_TRUE(Package::CreateObjectFromURL("ui://appstart/login"));
  EXPECT_FALSE(Package::CreateObjectFromURL("ui://appstart/"));
  EXPECT_FALSE(Package::CreateObjectFromURL("appstart/login"));
}

TEST_F(PackageTest, MalformedDescriptionsAreRefusedAndAddNothing) {
  // Wraps 34 levels of children around one node, past the limit of 32 that the error message
  // names.
  std::string deep = R"({"name":"n"})";
  for (int i = 0; i < 34; ++i) deep = R"({"name":"n","children":[)" + deep + "]}";
  // Each piece starts as a std::string: GCC 12 takes "literal" + a temporary string for an
  // overlapping copy (-Wrestrict).
  std::string chain;
  // Builds c0 to c39, each holding an instance of the next, and then c40 to end the chain. Each
  // component is shallow on its own, so only following the references shows a depth past 32.
  for (int i = 0; i < 40; ++i)
    chain += std::string(i ? "," : "") + R"({"name":"c)" + std::to_string(i) + R"(","children":[{"component":"c)" +
             std::to_string(i + 1) + R"("}]})";
  chain += R"(,{"name":"c40"})";
  // Makes a component with 30 instances of another. Three such levels stay shallow but multiply to
  // 30 * 30 * 30 = 27000 instances of d, which passes the limit of 20000.
  auto wide = [](const std::string& name, const std::string& child) {
    std::string s = R"({"name":")" + name + R"(","children":[)";
    for (int i = 0; i < 30; ++i) s += std::string(i ? "," : "") + R"({"component":")" + child + R"("})";
    return s + "]}";
  };
  struct Case {
    // The text goes to the loader, and the fragment must occur in the exception's message, so
    // rewording an error in the loader means changing it here too.
    std::string text, fragment;
  } cases[] = {
      {"not json", "neither JSON nor CBOR"},
      {"[1,2]", "neither JSON nor CBOR"},  // CBOR reader sees garbage too
      {R"({"components":[]})", "needs a name"},
      {R"({"name":"a/b"})", "cannot hold '/'"},
      {R"({"name":"p","components":{}})", "components must be a list"},
      {Cycle(R"({"type":"text"})"), "needs a name"},
      {Cycle(R"({"name":"a"},{"name":"a"})"), "declared twice"},
      {Cycle(R"({"name":"a","type":"slider"})"), "unknown type"},
      {Cycle(R"({"name":"a","x":"10"})"), "p/a.x: must be a finite number"},
      {Cycle(R"({"name":"a","visible":1})"), "must be true or false"},
      {Cycle(R"({"name":"a","items":["x",2],"type":"combobox"})"), "list of strings"},
      {Cycle(R"({"name":"a","type":"text","color":"red"})"), "#rrggbb"},
      {Cycle(R"({"name":"a","type":"text","children":[]})"), "only components"},
      {Cycle(R"({"name":"a","children":[5]})"), "a node must be an object"},
      {Cycle(R"({"name":"a","children":[{"component":"b","children":[]}]},{"name":"b"})"), "takes its children"},
      {Cycle(R"({"name":"a","children":[{"component":"b","type":"text"}]},{"name":"b"})"), "takes its type"},
      {Cycle(R"({"name":"a","children":[{"component":"zz"}]})"), "unknown component \"zz\""},
      {Cycle(R"({"name":"a","children":[{"component":"a"}]})"), "contains itself"},
      {Cycle(R"({"name":"a","children":[{"component":"b"}]},{"name":"b","children":[{"component":"a"}]})"),
       "contains itself"},
      {Cycle(deep), "deeper than 32"},
      {Cycle(chain), "deeper than 32"},
      {Cycle(wide("a", "b") + "," + wide("b", "c") + "," + wide("c", "d") + R"(,{"name":"d"})"), "more than 20000"},
      {R"({"name":"p","components":[{"name":"a"}],"branches":{"en":{"components":[{"name":"a","children":[{"component":"q"}]}]}}})",
       "p@en/a: refers to unknown component"},
      {R"({"name":"p","images":[{"name":"i","width":-1}]})", "0 or more"},
  };
  // Registers a good p first so that each refusal can be checked against it: a loader that stored
  // a package before validating it would lose the component keep.
  Package::AddPackageFromText(R"({"name":"p","components":[{"name":"keep"}]})");
  for (auto& c : cases) {
    try {
      Package::AddPackageFromText(c.text);
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 120);
    } catch (const PackageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    // A refused package leaves the one of the same name in place.
    ASSERT_TRUE(Package::GetByName("p"));
    EXPECT_TRUE(Package::GetByName("p")->HasComponent("keep"));
  }
}

TEST_F(PackageTest, DescriptionsComeAsTextBytesCborOrDocument) {
  auto doc = nlohmann::json::parse(uitest::kAppStart);
  std::vector<uint8_t> cbor = nlohmann::json::to_cbor(doc);
  EXPECT_TRUE(Package::AddPackageFromBytes(cbor)->HasComponent("login"));
  // A byte order mark, a line break and a space in front of the first brace must not stop the text
  // from being read.
  std::string withBom = "\xEF\xBB\xBF\n " + std::string(uitest::kAppStart);
  EXPECT_TRUE(Package::AddPackageFromText(withBom)->HasComponent("login"));
  EXPECT_TRUE(Package::AddPackageFromDocument(doc)->HasComponent("bar"));
  EXPECT_EQ(Package::GetPackages().size(), 1u);  // the same name replaces, never doubles
  EXPECT_THROW(Package::AddPackageFromBytes({}), PackageError);
  // Half of the CBOR bytes leave the outer map unfinished, which must be an error and not a
  // package with fewer components.
  std::vector<uint8_t> cut(cbor.begin(), cbor.begin() + static_cast<long>(cbor.size() / 2));
  EXPECT_THROW(Package::AddPackageFromBytes(cut), PackageError);
  // Lists in lists, far deeper than any description: refused before the reader goes deep.
  for (uint8_t open : {uint8_t{0x81}, uint8_t{'['}}) {
    // Both inputs start as an object with the key a, so each looks like a description in its
    // format until the nesting begins. In CBOR 0x81 opens an array of one element, as '[' opens
    // one in JSON.
    std::vector<uint8_t> deep = open == '[' ? std::vector<uint8_t>{'{', '"', 'a', '"', ':'} : std::vector<uint8_t>{0xA1, 0x61, 'a'};
    // With 200000 openers and no closers, a reader that recursed once per level could run out of
    // stack before it noticed that the end is missing.
    deep.insert(deep.end(), 200000, open);
    try {
      Package::AddPackageFromBytes(deep);
      ADD_FAILURE();
    } catch (const PackageError& e) {
      EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
    }
  }
}

TEST_F(PackageTest, BranchVariantsReplaceComponentsWhenObjectsAreMade) {
  auto pkg = Package::AddPackageFromText(uitest::kAppStart);
  EXPECT_EQ(pkg->BranchNames(), std::vector<std::string>{"en"});
  // Made before the branch is set and read again after it: an object keeps the texts it was built
  // with.
  auto before = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  Package::SetBranch("en");
  auto after = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  // The instance of "bar" inside the screen follows the branch.
  EXPECT_EQ(after->GetChildByPath("progressbar.tips")->text(), "checking (en)");
  EXPECT_EQ(after->GetChildByPath("progressbar.progerssBar")->As<ProgressBar>()->max(), 1);
  EXPECT_EQ(before->GetChildByPath("progressbar.tips")->text(), "checking");
  Package::SetBranch("fr");  // no such variant: the base components
  EXPECT_EQ(Package::CreateObject("appstart", "bar")->As<UIComponent>()->GetChild("tips")->text(), "checking");
}

TEST_F(PackageTest, StringTableReplacesTextsOfObjectsMadeAfterIt) {
  Package::AddPackageFromText(uitest::kAppStart);
  auto before = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  // Keys have the form package/component/path, with dots inside the path. The texts inside popup
  // are keyed under the screen component, while the tips shown in progressbar are keyed under bar,
  // the component that progressbar is an instance of.
  Package::SetStringsSource(R"(<?xml version="1.0" encoding="utf-8"?>
<resources>
  <string name="appstart/appstart/popup.content">Are you &lt;sure&gt;?</string>
  <string name="appstart/bar/tips"><![CDATA[Checking & more]]></string>
  <string name="appstart/okButton/title">unused: the title child follows the button</string>
  <string name="appstart/appstart/popup.cancelBtn">No</string>
  <string name="appstart/login/serverCb">test</string>
</resources>)");
  // The count covers entries whether or not they change a text: the okButton one is included
  // although the title read below stays yes.
  EXPECT_EQ(Package::strings().size(), 5u);
  auto screen = Package::CreateObject("appstart", "appstart")->As<UIComponent>();
  // Entities are decoded to angle brackets, while the CDATA section may hold its ampersand
  // unescaped.
  EXPECT_EQ(screen->GetChildByPath("popup.content")->text(), "Are you <sure>?");
  EXPECT_EQ(screen->GetChildByPath("progressbar.tips")->text(), "Checking & more");
  EXPECT_EQ(screen->GetChildByPath("popup.cancelBtn")->As<Button>()->title(), "No");
  EXPECT_EQ(screen->GetChildByPath("popup.etermineBtn")->As<Button>()->title(), "yes");
  EXPECT_EQ(Package::CreateObject("appstart", "login")->As<UIComponent>()->GetChild<ComboBox>("serverCb")->value(), "test");
  EXPECT_EQ(before->GetChildByPath("popup.content")->text(), "sure?");
}

TEST_F(PackageTest, MalformedStringTablesAreRefusedAndTheOldOneStays) {
  // A new table has to be checked before it replaces the current one, so this entry must survive
  // each of the attempts below.
  Package::SetStringsSource(R"(<resources><string name="a/b/c">kept</string></resources>)");
  const char* bad[] = {
      "<resources><string name=\"x\">open",
      "",
      "<strings><string name=\"x\">y</string></strings>",
      "<resources><string>no name</string></resources>",
      "<resources><string name=\"\">empty name</string></resources>",
  };
  for (const char* xml : bad) {
    EXPECT_THROW(Package::SetStringsSource(xml), StringTableError) << xml;
    EXPECT_EQ(Package::strings().Get("a/b/c").value_or(""), "kept");
  }
}

// An asset bundle stand-in: the reader finds a description and textures in it.
class FakeBundle : public Object {
 public:
  FakeBundle() : Object("uibundle") {}
  // Left empty, it makes the reader in the test below report that the bundle has no description.
  std::vector<uint8_t> description;
  // Records each unload as the bundle's name and the flag passed with the call, in call order.
  std::vector<std::pair<std::string, bool>> unloads;
};

TEST_F(PackageTest, PackagesFromBundlesGoThroughTheReader) {
  auto* texture = Object::New<Texture2D>(256, 128);
  auto* bundle = Object::New<FakeBundle>();
  std::string text = uitest::kAppStart;
  bundle->description.assign(text.begin(), text.end());
  auto* empty = Object::New<FakeBundle>();

  EXPECT_THROW(Package::AddPackage(bundle), PackageError);  // not one of our asset bundles
  Package::BundleReader reader;
  // The casts in these functions hold because the test hands the reader only FakeBundle objects;
  // with another type behind the reference they would be undefined behaviour.
  reader.description = [](Object& b) -> std::optional<std::vector<uint8_t>> {
    auto& fb = static_cast<FakeBundle&>(b);
    if (fb.description.empty()) return std::nullopt;
    return fb.description;
  };
  reader.texture = [texture](Object&, std::string_view name) -> Texture* { return name == "logoTex" ? texture : nullptr; };
  reader.unload = [](Object& b, bool all) { static_cast<FakeBundle&>(b).unloads.emplace_back(b.name(), all); };
  Package::SetBundleReader(reader);

  try {
    Package::AddPackage(empty);
    ADD_FAILURE();
  } catch (const PackageError& e) {
    EXPECT_NE(std::string(e.what()).find("holds no UI package"), std::string::npos);
  }
  auto pkg = Package::AddPackage(bundle);
  EXPECT_EQ(pkg->bundle(), bundle);
  auto logo = Package::GetImageByURL("ui://appstart/logo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->nativeTexture(), texture);
  EXPECT_EQ(logo->width(), 256);
  EXPECT_EQ(Package::GetImageByURL("ui://appstart/logo"), logo);
  EXPECT_FALSE(Package::GetImageByURL("ui://appstart/none"));

  // The start-up code keeps bundles itself: removing the package leaves them loaded.
  Config::setUnloadBundleWithPackage(false);
  Package::RemovePackage("appstart");
  EXPECT_TRUE(bundle->unloads.empty());
  EXPECT_FALSE(Package::GetByName("appstart"));
  Package::RemovePackage("appstart");  // unknown now: nothing happens

  Config::setUnloadBundleWithPackage(true);
  // The package has to be added again because the removal above dropped it. With the setting on,
  // removing it unloads the bundle exactly once.
  Package::AddPackage(bundle);
  Package::RemoveAllPackages();
  ASSERT_EQ(bundle->unloads.size(), 1u);
  // The flag arrives as true and yet the texture lives on, because this reader only records the
  // call and removing the package must not destroy the texture itself.
  EXPECT_TRUE(bundle->unloads[0].second);
  EXPECT_TRUE(texture->IsAlive());  // the package's textures belong to the bundle

  Package::SetBundleReader({});
  try {
    Package::AddPackage(bundle);
    ADD_FAILURE();
  } catch (const PackageError& e) {
    EXPECT_NE(std::string(e.what()).find("no bundle reader"), std::string::npos);
  }
}

TEST_F(PackageTest, AssetBundlesCarryThePackageAsTheirTextAssetPackage) {
  // Uses a real bundle built in memory, and this test sets no reader of its own before adding the
  // package from it.
  morvane::tools::BundleWriter writer("ui/appstart");
  writer.AddText("assets/ui/appstart/package.json", uitest::kAppStart);
  std::vector<uint8_t> pixels(8 * 4 * 4, 255);
  writer.AddTexture("logoTex", 8, 4, pixels);
  auto* bundle = AssetBundle::LoadFromMemory(writer.Bytes());
  ASSERT_TRUE(bundle);
  auto pkg = Package::AddPackage(bundle);
  auto logo = Package::GetImageByURL("ui://appstart/logo");
  ASSERT_TRUE(logo && logo->nativeTexture());
  EXPECT_EQ(logo->nativeTexture()->width(), 8);
  EXPECT_EQ(logo->width(), 256);  // the image's region of its texture
  EXPECT_TRUE(Package::CreateObject("appstart", "login"));
  // The new package replaces the one of the same name while both use this bundle. Unloading the
  // bundle along with the old package would take it away from the new one.
  Package::AddPackage(bundle);  // read again from the same bundle: the bundle stays
  EXPECT_FALSE(bundle->isUnloaded());
  Package::RemovePackage("appstart");
  EXPECT_TRUE(bundle->isUnloaded());

  morvane::tools::BundleWriter plain("ui/other");
  // This bundle holds a text asset under another name, so adding a package from it must fail.
  plain.AddText("readme", "not a package");
  EXPECT_THROW(Package::AddPackage(AssetBundle::LoadFromMemory(plain.Bytes())), PackageError);
}

}  // namespace
