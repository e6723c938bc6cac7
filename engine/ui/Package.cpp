/*
 * Reads UI package descriptions in JSON or CBOR, checks them and builds UI objects and images from
 * them. The ways to add a package all lead to Load, which validates the nodes, follows the
 * component references for the base and for each branch, and registers the package after the last
 * check. Building comes later: Build looks a component up, BuildNode makes its object and
 * children, and ApplyFields sets their properties. Packages, strings, the active branch and the
 * bundle reader share one Registry, so a new branch or string table shows in objects built
 * afterwards.
 */
#include "engine/ui/Package.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <set>

#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/ui/Config.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

using nlohmann::json;

enum class Kind { Object, Component, Text, RichText, Input, ProgressBar, Loader, Button, ComboBox };

// The match is exact, including case. An unknown type gives nullopt, which CheckNode turns into an
// error.
std::optional<Kind> KindOf(std::string_view type) {
  static const std::map<std::string_view, Kind> kinds{
      {"object", Kind::Object},   {"component", Kind::Component},     {"text", Kind::Text},
      {"richtext", Kind::RichText}, {"input", Kind::Input},           {"progressbar", Kind::ProgressBar},
      {"loader", Kind::Loader},   {"button", Kind::Button},           {"combobox", Kind::ComboBox}};
  auto it = kinds.find(type);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

// Must agree with MakeOfKind: BuildNode adds children only to objects that cast to UIComponent, so
// a kind listed here without that base would pass the check and then lose its children.
bool IsContainer(Kind k) {
  return k == Kind::Component || k == Kind::Button || k == Kind::ComboBox || k == Kind::ProgressBar;
}

enum class FieldKind { String, Number, Bool, Strings, Children };

struct FieldSpec {
  std::string_view name;
  FieldKind kind;
};

// CheckNode walks this table, so a field that is not in it gets no type check and no error. Most
// readers below quietly use a default when the type is wrong; a new field needs an entry here for
// such a mistake to be reported.
constexpr FieldSpec kFields[] = {
    {"name", FieldKind::String},     {"type", FieldKind::String},      {"component", FieldKind::String},
    {"text", FieldKind::String},     {"font", FieldKind::String},      {"color", FieldKind::String},
    {"linkColor", FieldKind::String}, {"prompt", FieldKind::String},   {"url", FieldKind::String},
    {"title", FieldKind::String},    {"x", FieldKind::Number},         {"y", FieldKind::Number},
    {"width", FieldKind::Number},    {"height", FieldKind::Number},    {"fontSize", FieldKind::Number},
    {"maxLength", FieldKind::Number}, {"min", FieldKind::Number},      {"max", FieldKind::Number},
    {"value", FieldKind::Number},    {"selectedIndex", FieldKind::Number}, {"visible", FieldKind::Bool},
    {"touchable", FieldKind::Bool},  {"bold", FieldKind::Bool},        {"italic", FieldKind::Bool},
    {"underline", FieldKind::Bool},  {"editable", FieldKind::Bool},    {"items", FieldKind::Strings},
    {"values", FieldKind::Strings},  {"children", FieldKind::Children},
};

// Throws, so the checks that call it need no return code. For example, where "shop/panel.x" and
// what "must be a finite number" give "UI package shop/panel.x: must be a finite number".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw PackageError("UI package " + where + ": " + what);
}

bool ParseColor(std::string_view s, Color& out) {
  if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
  float channels[4] = {0, 0, 0, 1};
  // Channel i is the two hex digits at 1 + 2i. Seven characters give i = 0 to 2 and leave alpha at
  // 1; nine give i = 0 to 3. "#ff8000" becomes 1, 128/255 (about 0.502), 0 and alpha 1.
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    unsigned value = 0;
    const char* first = s.data() + 1 + i * 2;
    auto [ptr, ec] = std::from_chars(first, first + 2, value, 16);
    // Both digits must be consumed. For "4g" from_chars succeeds on the 4 alone, and only the
    // pointer comparison catches it. `out` stays as it was on failure.
    if (ec != std::errc() || ptr != first + 2) return false;
    channels[i] = static_cast<float>(value) / 255.0f;
  }
  out = Color(channels[0], channels[1], channels[2], channels[3]);
  return true;
}

std::string Str(const json& node, const char* key, std::string def = {}) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : def;
}
double Num(const json& node, const char* key, double def) {
  auto it = node.find(key);
  return it != node.end() && it->is_number() ? it->get<double>() : def;
}
int Int(const json& node, const char* key, int def) {
  double v = Num(node, key, def);
  // Casting a double outside the int range is undefined behaviour, so the value is clamped first.
  // The cast then drops the fraction: 2.9 gives 2, and 1e12 gives INT_MAX.
  return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
float Float(const json& node, const char* key, float def) {
  // 1e30 is well inside the float range (about 3.4e38), so a huge finite number such as 1e300
  // becomes 1e30 instead of overflowing.
  return static_cast<float>(std::clamp(Num(node, key, def), -1e30, 1e30));
}
bool Flag(const json& node, const char* key, bool def) {
  auto it = node.find(key);
  return it != node.end() && it->is_boolean() ? it->get<bool>() : def;
}
std::vector<std::string> Strings(const json& node, const char* key) {
  std::vector<std::string> out;
  auto it = node.find(key);
  if (it != node.end() && it->is_array()) {
    // get throws on an element that is not a string; CheckNode has rejected such lists before any
    // object is built.
    for (auto& s : *it) out.push_back(s.get<std::string>());
  }
  return out;
}
bool Has(const json& node, const char* key) { return node.contains(key); }

// Checks one node and the inline children below it: kinds of the known fields, the type,
// colours, and where children may stand.
void CheckNode(const json& node, const std::string& where, int depth) {
  if (!node.is_object()) Fail(where, "a node must be an object");
  // A component stands at depth 1 and each child list adds one. The limit is needed here as well
  // as in DepthLimitedBuilder, because AddPackageFromDocument takes a document that is already
  // parsed.
  if (depth > Package::MaxDepth) Fail(where, "nested deeper than " + std::to_string(Package::MaxDepth) + " levels");
  for (const auto& spec : kFields) {
    auto it = node.find(spec.name);
    if (it == node.end()) continue;
    std::string field = where + "." + std::string(spec.name);
    switch (spec.kind) {
      case FieldKind::String:
        if (!it->is_string()) Fail(field, "must be a string");
        break;
      case FieldKind::Number:
        if (!it->is_number() || !std::isfinite(it->get<double>())) Fail(field, "must be a finite number");
        break;
      case FieldKind::Bool:
        if (!it->is_boolean()) Fail(field, "must be true or false");
        break;
      case FieldKind::Strings:
        if (!it->is_array()) Fail(field, "must be a list of strings");
        for (auto& s : *it)
          if (!s.is_string()) Fail(field, "must be a list of strings");
        break;
      case FieldKind::Children:
        if (!it->is_array()) Fail(field, "must be a list of nodes");
        break;
    }
  }
  for (const char* key : {"color", "linkColor"}) {
    Color c;
    // The field loop above has proved that the colour is a string, so get cannot throw here.
    if (Has(node, key) && !ParseColor(node[key].get<std::string>(), c))
      Fail(where + "." + key, "must be #rrggbb or #rrggbbaa");
  }
  // A node with "component" is an instance of another component. BuildNode would not look at a
  // type or children on it, so these are reported as errors rather than dropped.
  bool instance = Has(node, "component");
  if (instance && node["component"].get<std::string>().empty()) Fail(where, "names an empty component");
  if (instance && Has(node, "type")) Fail(where, "an instance takes its type from its component");
  if (instance && Has(node, "children")) Fail(where, "an instance takes its children from its component");
  // A node without a type is a component; BuildNode uses the same default.
  Kind kind = Kind::Component;
  if (Has(node, "type")) {
    auto k = KindOf(node["type"].get<std::string>());
    if (!k) Fail(where, "unknown type \"" + node["type"].get<std::string>() + "\"");
    kind = *k;
  }
  if (Has(node, "children")) {
    if (!IsContainer(kind)) Fail(where, "only components, buttons, combo boxes and progress bars have children");
    int i = 0;
    for (auto& child : node["children"]) {
      // The label is worked out before the child is checked, so a child that is unnamed or not
      // even an object can still be located: the second one under "shop/panel" is reported as
      // "shop/panel/#1".
      std::string name = child.is_object() ? Str(child, "name") : std::string();
      CheckNode(child, where + "/" + (name.empty() ? "#" + std::to_string(i) : name), depth + 1);
      ++i;
    }
  }
}

using ComponentMap = std::map<std::string, json, std::less<>>;

ComponentMap ReadComponents(const json& list, const std::string& where) {
  if (!list.is_array()) Fail(where, "components must be a list");
  ComponentMap out;
  for (auto& comp : list) {
    if (!comp.is_object()) Fail(where, "a component must be an object");
    std::string name = Str(comp, "name");
    if (name.empty()) Fail(where, "a component needs a name");
    CheckNode(comp, where + "/" + name, 1);
    // emplace leaves the first entry in place and reports the repeated name through `second`.
    if (!out.emplace(name, comp).second) Fail(where, "component \"" + name + "\" is declared twice");
  }
  return out;
}

// Follows component references under one branch: every reference must resolve, none may lead
// back to itself, and no component may expand past the size and depth limits.
class ExtentChecker {
 public:
  ExtentChecker(std::string where, const ComponentMap& base, const ComponentMap* overlay)
      : where_(std::move(where)), base_(base), overlay_(overlay) {}

  struct Extent {
    int64_t count = 0;
    int depth = 0;
  };

  Extent Component(const std::string& name, const std::string& from) {
    // Reusing a finished extent means a component is walked once, however many instances refer to
    // it. Without it, ten levels that each hold two instances of the next would walk the last one
    // 2^10 = 1024 times.
    if (auto it = done_.find(name); it != done_.end()) return it->second;
    // visiting_ holds the components on the current path. When "a" holds "b" and "b" holds "a",
    // the second visit to "a" finds it still there and fails instead of recursing for ever.
    if (!visiting_.insert(name).second) Fail(where_ + "/" + from, "component \"" + name + "\" contains itself");
    const json* desc = Find(name);
    if (!desc) Fail(where_ + "/" + from, "refers to unknown component \"" + name + "\"");
    Extent e = Node(*desc, name);
    visiting_.erase(name);
    done_[name] = e;
    return e;
  }

 private:
  const json* Find(std::string_view name) const {
    // The branch comes before the base, the same order as in FindComponent, so the check follows
    // the references that building will follow.
    if (overlay_) {
      if (auto it = overlay_->find(name); it != overlay_->end()) return &it->second;
    }
    auto it = base_.find(name);
    return it == base_.end() ? nullptr : &it->second;
  }

  Extent Node(const json& node, const std::string& scope) {
    // An instance counts as its component and nothing more, because BuildNode returns the
    // component's own root object for it.
    if (node.contains("component")) return Component(node["component"].get<std::string>(), scope);
    // A node without children is one object, one level deep. A node with two such children ends at
    // count 1 + 1 + 1 = 3 and depth 2.
    Extent e{1, 1};
    if (auto it = node.find("children"); it != node.end()) {
      for (auto& child : *it) {
        Extent c = Node(child, scope);
        e.count += c.count;
        e.depth = std::max(e.depth, c.depth + 1);
        // Testing after each child keeps the sum small: both terms were within the limit before
        // the addition, so components that multiply each other cannot overflow the count.
        if (e.count > Package::MaxObjectsPerComponent)
          Fail(where_ + "/" + scope, "expands to more than " + std::to_string(Package::MaxObjectsPerComponent) + " objects");
        if (e.depth > Package::MaxDepth)
          Fail(where_ + "/" + scope, "nested deeper than " + std::to_string(Package::MaxDepth) + " levels");
      }
    }
    return e;
  }

  std::string where_;
  const ComponentMap& base_;
  const ComponentMap* overlay_;
  std::set<std::string> visiting_;
  std::map<std::string, Extent> done_;
};

UIObjectPtr MakeOfKind(Kind kind) {
  switch (kind) {
    case Kind::Object: return UIObject::Create<UIObject>();
    case Kind::Component: return UIObject::Create<UIComponent>();
    case Kind::Text: return UIObject::Create<TextField>();
    case Kind::RichText: return UIObject::Create<RichTextField>();
    case Kind::Input: return UIObject::Create<TextInput>();
    case Kind::ProgressBar: return UIObject::Create<ProgressBar>();
    // Goes through Config so that loaders in packages get the type of the loader extension.
    case Kind::Loader: return Config::NewLoader();
    case Kind::Button: return UIObject::Create<Button>();
    case Kind::ComboBox: return UIObject::Create<ComboBox>();
  }
  return UIObject::Create<UIObject>();
}

// Sets what the node names and leaves the rest as the object has it, which is how an instance
// overrides part of its component. If the component sets x to 10 and y to 20 and the instance sets
// only x to 50, the object is placed at 50, 20.
void ApplyFields(UIObject& obj, const json& node) {
  if (Has(node, "x") || Has(node, "y")) obj.SetXY(Float(node, "x", obj.x()), Float(node, "y", obj.y()));
  if (Has(node, "width") || Has(node, "height"))
    obj.SetSize(Float(node, "width", obj.width()), Float(node, "height", obj.height()));
  if (Has(node, "visible")) obj.setVisible(Flag(node, "visible", true));
  if (Has(node, "touchable")) obj.setTouchable(Flag(node, "touchable", true));

  if (auto* tf = dynamic_cast<TextField*>(&obj)) {
    // Starts from the object's current format, so an instance that sets only "bold" keeps the
    // font, size and colour its component gave it.
    TextFormat f = tf->textFormat();
    if (Has(node, "font")) f.font = Str(node, "font");
    if (Has(node, "fontSize")) f.size = Int(node, "fontSize", f.size);
    if (Has(node, "color")) ParseColor(Str(node, "color"), f.color);
    f.bold = Flag(node, "bold", f.bold);
    f.italic = Flag(node, "italic", f.italic);
    f.underline = Flag(node, "underline", f.underline);
    tf->setTextFormat(f);
    if (Has(node, "text")) tf->setText(Str(node, "text"));
  }
  if (auto* rich = dynamic_cast<RichTextField*>(&obj)) {
    Color c;
    if (Has(node, "linkColor") && ParseColor(Str(node, "linkColor"), c)) rich->setLinkColor(c);
  }
  if (auto* input = dynamic_cast<TextInput*>(&obj)) {
    if (Has(node, "prompt")) input->setPromptText(Str(node, "prompt"));
    if (Has(node, "maxLength")) input->setMaxLength(Int(node, "maxLength", 0));
    if (Has(node, "editable")) input->setEditable(Flag(node, "editable", true));
  }
  if (auto* bar = dynamic_cast<ProgressBar*>(&obj)) {
    bar->setMin(Num(node, "min", bar->min()));
    bar->setMax(Num(node, "max", bar->max()));
    if (Has(node, "value")) bar->setValue(Num(node, "value", 0));
  }
  if (auto* button = dynamic_cast<Button*>(&obj)) {
    if (Has(node, "title")) button->setTitle(Str(node, "title"));
  }
  if (auto* combo = dynamic_cast<ComboBox*>(&obj)) {
    // Items go in before the selection, since setSelectedIndex turns an index outside the current
    // items into -1. On a new combo box with the items "Low" and "High" and selectedIndex 1, the
    // other order would lose the choice of "High".
    if (Has(node, "items")) combo->setItems(Strings(node, "items"));
    if (Has(node, "values")) combo->setValues(Strings(node, "values"));
    if (Has(node, "selectedIndex")) {
      combo->setSelectedIndex(Int(node, "selectedIndex", -1));
    } else if (Has(node, "items") && !combo->items().empty()) {
      // The first item is picked only when this node brings items of its own; an instance without
      // items keeps the selection of its component.
      combo->setSelectedIndex(0);
    }
  }
  if (auto* loader = dynamic_cast<Loader*>(&obj)) {
    if (Has(node, "url")) loader->setUrl(Str(node, "url"));
  }
}

// Builds the document through the DOM builder while counting nesting, so that a hostile
// description cannot drive the (recursive) CBOR reader arbitrarily deep.
class DepthLimitedBuilder {
 public:
  // The `true` makes the DOM builder throw on a parse error, which gives ParseDescription the
  // reader's message to pass on.
  DepthLimitedBuilder(json& result, int maxDepth) : dom_(result, true), max_(maxDepth) {}
  bool tooDeep() const { return tooDeep_; }

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  // Enter runs first, so a container past the limit is never added to the document; returning
  // false makes sax_parse stop.
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool key(json::string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    return dom_.parse_error(position, token, ex);
  }

 private:
  bool Enter() {
    // The flag stays set, so the caller can tell this stop from other failures.
    if (++depth_ > max_) tooDeep_ = true;
    return !tooDeep_;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int max_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

// Maps and lists a description may nest: the package, its component list, then a map and a
// child list per node level.
constexpr int kMaxDocumentDepth = 2 * Package::MaxDepth + 8;

json ParseDescription(std::span<const uint8_t> bytes) {
  // Drops a UTF-8 byte order mark, which would otherwise hide the opening brace from the format
  // test below.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  // Whitespace is skipped only to find the first meaningful byte; the parser still receives it.
  std::size_t first = 0;
  while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r' || bytes[first] == '\n'))
    ++first;
  if (first == bytes.size()) Fail("description", "is empty");
  json doc;
  DepthLimitedBuilder builder(doc, kMaxDocumentDepth);
  bool ok = false;
  try {
    // A JSON description has to be an object, so it starts with '{' (0x7B). A CBOR map starts with
    // a byte of 0xA0 or higher, so the two cannot be confused.
    auto format = bytes[first] == '{' ? json::input_format_t::json : json::input_format_t::cbor;
    ok = json::sax_parse(bytes.begin(), bytes.end(), &builder, format);
  } catch (const json::exception& e) {
    Fail("description", std::string("is neither JSON nor CBOR: ") + e.what());
  }
  // Asked before `ok`, because stopping at the depth limit also makes sax_parse return false and
  // would be reported as a wrong format.
  if (builder.tooDeep()) Fail("description", "is nested too deeply");
  if (!ok) Fail("description", "is neither JSON nor CBOR");
  return doc;
}

// Asset bundles of our container carry a package as the text asset "package" (any folder,
// any extension) beside the textures its images name.
Package::BundleReader AssetBundleReader() {
  Package::BundleReader reader;
  reader.description = [](engine::Object& obj) -> std::optional<std::vector<uint8_t>> {
    auto* bundle = dynamic_cast<engine::AssetBundle*>(&obj);
    // An object of another type or an unloaded bundle gives nullopt, which AddPackage reports as a
    // bundle without a UI package.
    if (!bundle || bundle->isUnloaded()) return std::nullopt;
    auto* text = bundle->LoadAsset<engine::TextAsset>(Package::DescriptionAsset);
    if (!text) return std::nullopt;
    return text->bytes();
  };
  reader.texture = [](engine::Object& obj, std::string_view name) -> engine::Texture* {
    auto* bundle = dynamic_cast<engine::AssetBundle*>(&obj);
    return bundle && !bundle->isUnloaded() ? bundle->LoadAsset<engine::Texture>(name) : nullptr;
  };
  reader.unload = [](engine::Object& obj, bool all) {
    if (auto* bundle = dynamic_cast<engine::AssetBundle*>(&obj); bundle && !bundle->isUnloaded()) bundle->Unload(all);
  };
  return reader;
}

struct Registry {
  std::vector<PackagePtr> packages;
  StringTable strings;
  std::string branch;
  Package::BundleReader reader = AssetBundleReader();
};

Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

// --- loading ---

void Package::SetBundleReader(BundleReader reader) { R().reader = std::move(reader); }

// All checks come before the registry is changed, so a description that fails leaves an earlier
// package of the same name in place. `bundle` is null for a package that did not come from one.
PackagePtr Package::Load(const json& description, TextureFinder textures, engine::Object* bundle) {
  if (!description.is_object()) Fail("description", "must be a JSON object");
  std::string name = Str(description, "name");
  if (name.empty()) Fail("description", "needs a name");
  // SplitURL ends the package name at the first '/', so a package called "ui/shop" would be looked
  // up as "ui" and never found by address.
  if (name.find('/') != std::string::npos) Fail(name, "a package name cannot hold '/'");

  auto pkg = std::make_shared<Package>();
  pkg->name_ = name;
  if (auto it = description.find("components"); it != description.end())
    pkg->components_ = ReadComponents(*it, name);
  if (auto it = description.find("images"); it != description.end()) {
    if (!it->is_array()) Fail(name, "images must be a list");
    for (auto& image : *it) {
      if (!image.is_object() || Str(image, "name").empty()) Fail(name, "an image needs a name");
      std::string imageName = Str(image, "name");
      for (const char* key : {"x", "y", "width", "height"}) {
        auto v = image.find(key);
        if (v != image.end() && (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0))
          Fail(name + "/" + imageName, std::string(key) + " must be a number of 0 or more");
      }
      if (image.contains("texture") && !image["texture"].is_string()) Fail(name + "/" + imageName, "texture must be a string");
      // A repeated image name replaces the earlier entry, unlike a repeated component, which is an
      // error.
      pkg->images_[imageName] = image;
    }
  }
  if (auto it = description.find("branches"); it != description.end()) {
    if (!it->is_object()) Fail(name, "branches must be an object");
    for (auto& [branchName, branch] : it->items()) {
      if (!branch.is_object()) Fail(name + "@" + branchName, "a branch must be an object");
      ComponentMap comps;
      if (auto c = branch.find("components"); c != branch.end()) comps = ReadComponents(*c, name + "@" + branchName);
      pkg->branches_[branchName] = std::move(comps);
    }
  }
  {
    ExtentChecker base(name, pkg->components_, nullptr);
    for (auto& [compName, desc] : pkg->components_) base.Component(compName, compName);
  }
  for (auto& [branchName, comps] : pkg->branches_) {
    // Each branch needs a checker of its own, since the remembered extents depend on which
    // components the branch replaces.
    ExtentChecker checker(name + "@" + branchName, pkg->components_, &comps);
    // Base components are checked again under the branch because a replacement can break them. If
    // base "a" holds "b" and the branch's own "b" holds "a", the base alone is fine, but the two
    // together form a cycle.
    for (auto& [compName, desc] : pkg->components_) checker.Component(compName, compName);
    for (auto& [compName, desc] : comps) checker.Component(compName, compName);
  }
  pkg->textures_ = std::move(textures);
  pkg->bundle_ = bundle;

  // A package read again from the bundle it came from keeps that bundle loaded.
  Remove(name, bundle);
  // Added after the old package is removed, so a name occurs once in the list and Remove cannot
  // find the new package.
  R().packages.push_back(pkg);
  return pkg;
}

PackagePtr Package::AddPackageFromDocument(const json& description, TextureFinder textures) {
  return Load(description, std::move(textures), nullptr);
}

PackagePtr Package::AddPackageFromText(std::string_view text, TextureFinder textures) {
  return AddPackageFromBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), std::move(textures));
}

PackagePtr Package::AddPackageFromBytes(std::span<const uint8_t> bytes, TextureFinder textures) {
  return Load(ParseDescription(bytes), std::move(textures), nullptr);
}

PackagePtr Package::AddPackage(engine::Object* bundle) {
  // A copy, so the callbacks stay alive for this call even if one of them installs another reader.
  auto reader = R().reader;
  if (!bundle) Fail("bundle", "is missing");
  if (!reader.description) Fail(bundle->name(), "no bundle reader is installed");
  auto bytes = reader.description(*bundle);
  if (!bytes) Fail(bundle->name(), "the bundle holds no UI package");
  // The finder lives as long as the package and may outlast the bundle. Through the handle it
  // answers null once the bundle is gone, where a raw pointer would dangle.
  engine::Handle<engine::Object> handle(bundle);
  TextureFinder finder;
  if (reader.texture) {
    finder = [handle, find = reader.texture](std::string_view name) -> engine::Texture* {
      auto* b = handle.get();
      return b ? find(*b, name) : nullptr;
    };
  }
  return Load(ParseDescription(*bytes), std::move(finder), bundle);
}

// --- registry ---

PackagePtr Package::GetByName(std::string_view name) {
  for (auto& p : R().packages) {
    if (p->name_ == name) return p;
  }
  return nullptr;
}

// Returns a copy of the list, so a caller can remove packages while looping over it.
std::vector<PackagePtr> Package::GetPackages() { return R().packages; }

void Package::RemovePackage(std::string_view name) { Remove(name, nullptr); }

void Package::Remove(std::string_view name, const engine::Object* keepBundle) {
  auto& packages = R().packages;
  auto it = std::find_if(packages.begin(), packages.end(), [&](const PackagePtr& p) { return p->name_ == name; });
  if (it == packages.end()) return;
  // Holds the package through the rest of the function; the erased list entry may have been the
  // last reference.
  PackagePtr pkg = *it;
  packages.erase(it);
  // Screens may still hold these images, so they are marked disposed before the bundle goes. The
  // engine textures are not destroyed here, because GetImage makes its textures without ownership.
  for (auto& [imageName, texture] : pkg->imageCache_) texture->Dispose();
  pkg->imageCache_.clear();
  auto* bundle = pkg->bundle_.get();
  // The reader is looked up now, not when the package was added. `true` asks it to unload the
  // bundle together with the objects loaded from it.
  if (bundle && bundle != keepBundle && Config::unloadBundleWithPackage() && R().reader.unload)
    R().reader.unload(*bundle, true);
}

// Works from the last package added to the first, each through RemovePackage, so images are
// disposed and bundles unloaded by the usual rule. Reset does neither.
void Package::RemoveAllPackages() {
  while (!R().packages.empty()) RemovePackage(std::string(R().packages.back()->name_));
}

// Logs what was not found before returning null; the member CreateObject returns null without a
// log entry.
UIObjectPtr Package::CreateObject(std::string_view packageName, std::string_view componentName) {
  auto pkg = GetByName(packageName);
  if (!pkg) {
    Log::Error("UI package not found: " + std::string(packageName));
    return nullptr;
  }
  auto obj = pkg->CreateObject(componentName);
  if (!obj) Log::Error("UI component not found: " + std::string(packageName) + "/" + std::string(componentName));
  return obj;
}

namespace {
// Splits at the first '/' after the prefix, so the item may contain more of them:
// "shop/icons/coin" gives package "shop" and item "icons/coin". An empty package or item is
// refused. The results are views into `url` and last only as long as its text.
bool SplitURL(std::string_view url, std::string_view& package, std::string_view& item) {
  if (!url.starts_with(Package::URLPrefix)) return false;
  url.remove_prefix(Package::URLPrefix.size());
  auto slash = url.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == url.size()) return false;
  package = url.substr(0, slash);
  item = url.substr(slash + 1);
  return true;
}
}  // namespace

UIObjectPtr Package::CreateObjectFromURL(std::string_view url) {
  std::string_view package, item;
  if (!SplitURL(url, package, item)) {
    Log::Error("not a UI address: " + std::string(url));
    return nullptr;
  }
  return CreateObject(package, item);
}

// Returns null without logging for a bad address, an unknown package or an unknown image; Loader
// turns that null into its error state.
UITexturePtr Package::GetImageByURL(std::string_view url) {
  std::string_view package, item;
  if (!SplitURL(url, package, item)) return nullptr;
  auto pkg = GetByName(package);
  return pkg ? pkg->GetImage(item) : nullptr;
}

void Package::SetStringsSource(std::string_view xml) { R().strings = StringTable::Parse(xml); }
void Package::SetStringsSource(StringTable table) { R().strings = std::move(table); }
const StringTable& Package::strings() { return R().strings; }
const std::string& Package::branch() { return R().branch; }
// The name is not checked. A package without such a branch uses its base components, and objects
// already built stay as they are.
void Package::SetBranch(std::string branch) { R().branch = std::move(branch); }

// Only empties the registry and restores the default reader: images are not disposed and bundles
// are not unloaded.
void Package::Reset() {
  auto& r = R();
  r.packages.clear();
  r.strings = StringTable();
  r.branch.clear();
  r.reader = AssetBundleReader();
}

// --- one package ---

std::vector<std::string> Package::ComponentNames() const {
  std::vector<std::string> out;
  // Lists the base components only. One that exists just in the active branch is missing here,
  // although HasComponent finds it.
  for (auto& [name, desc] : components_) out.push_back(name);
  return out;
}

bool Package::HasComponent(std::string_view name) const { return FindComponent(name) != nullptr; }

std::vector<std::string> Package::BranchNames() const {
  std::vector<std::string> out;
  for (auto& [name, comps] : branches_) out.push_back(name);
  return out;
}

// The active branch is searched first and the base fills in what it lacks. The result points into
// the package's own maps, so it must not outlive the package.
const json* Package::FindComponent(std::string_view name) const {
  const std::string& branch = R().branch;
  if (!branch.empty()) {
    if (auto b = branches_.find(branch); b != branches_.end()) {
      if (auto it = b->second.find(name); it != b->second.end()) return &it->second;
    }
  }
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : &it->second;
}

UIObjectPtr Package::CreateObject(std::string_view componentName) const { return Build(componentName); }

UIObjectPtr Package::Build(std::string_view componentName) const {
  const json* desc = FindComponent(componentName);
  if (!desc) return nullptr;
  auto obj = BuildNode(*desc, std::string(componentName), "");
  // Runs for nested instances too, so each records its own component. When a component's root is
  // itself an instance, the outer call comes last and its name stays.
  if (obj) obj->SetSource(name_, std::string(componentName));
  return obj;
}

// `scope` is the component being built and `path` the dotted child names below its root; together
// they form the key of a translated text. An instance goes through Build, which starts again with
// its own scope and an empty path.
UIObjectPtr Package::BuildNode(const json& node, const std::string& scope, const std::string& path) const {
  UIObjectPtr obj;
  bool instance = node.contains("component");
  if (instance) {
    // Checked when the package was added; a branch switch cannot break a reference, as every
    // branch was checked against the base components too.
    obj = Build(node["component"].get<std::string>());
    if (!obj) return nullptr;
  } else {
    obj = MakeOfKind(KindOf(Str(node, "type", "component")).value_or(Kind::Component));
  }
  std::string name = Str(node, "name");
  // An unnamed instance keeps the name from its component's root; any other object takes the
  // node's name, even an empty one.
  if (!name.empty() || !instance) obj->setName(name);
  if (!instance) {
    if (auto* comp = dynamic_cast<UIComponent*>(obj.get()); comp && node.contains("children")) {
      for (auto& child : node["children"]) {
        std::string childName = Str(child, "name");
        auto c = BuildNode(child, scope, path.empty() ? childName : path + "." + childName);
        if (c) comp->AddChild(c);
      }
    }
  }
  // Has to follow the children: setting a button's title or a combo box's selection writes into
  // the child named "title", which must exist by then.
  ApplyFields(*obj, node);
  if (!path.empty()) {
    // In package "shop", a "label" inside "box" of component "panel" has the key
    // "shop/panel/box.label". The lookup follows ApplyFields, so a translation replaces the text
    // in the description. The component's root has an empty path and is not looked up.
    if (auto text = R().strings.Get(name_ + "/" + scope + "/" + path)) obj->setText(*text);
  }
  return obj;
}

UITexturePtr Package::GetImage(std::string_view imageName) const {
  // Repeated requests share one UI texture per image name, and the cache is also how Remove finds
  // the textures to dispose.
  if (auto it = imageCache_.find(imageName); it != imageCache_.end()) return it->second;
  auto it = images_.find(imageName);
  if (it == images_.end()) return nullptr;
  const json& image = it->second;
  // Without a "texture" field the image has the same name as its texture.
  std::string textureName = Str(image, "texture", std::string(imageName));
  engine::Texture* native = nullptr;
  if (textures_) native = textures_(textureName);
  // The package's textures belong to its bundle, which unloads them. An image with a region is
  // a part of its texture (an atlas); without one it is the whole texture.
  UITexturePtr texture;
  bool region = Has(image, "x") || Has(image, "y") || Has(image, "width") || Has(image, "height");
  if (!native) {
    // A texture that cannot be found still gives an image of the declared size, so the result is
    // null only for a name the package does not list.
    texture = UITexture::Create(nullptr, Int(image, "width", 0), Int(image, "height", 0), false);
  } else if (region) {
    // The region needs a root to hang on. Fields x 64, y 0, width 32 and height 32 give a 32 by 32
    // image whose corner is at 64, 0 of that root.
    auto root = UITexture::Create(native, false);
    texture = UITexture::Create(root, Rect(Float(image, "x", 0), Float(image, "y", 0),
                                           Float(image, "width", static_cast<float>(native->width())),
                                           Float(image, "height", static_cast<float>(native->height()))));
  } else {
    texture = UITexture::Create(native, false);
  }
  imageCache_.emplace(std::string(imageName), texture);
  return texture;
}

}  // namespace engine::ui
