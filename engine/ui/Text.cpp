/*
 * Holds the texts of the widgets and works out what is shown, which font is used and what a user's
 * click or typing does. Setting a text runs TextChanged, which for rich text reparses the markup
 * into the plain text and the links that the click methods look up. Parsing is one pass from left
 * to right, and what cannot be read as a known tag or entity comes out as literal characters.
 * Clicks and typing need CanInteract, and both keep the field alive while listeners run.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine::ui {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsFormattingTag(std::string_view name) {
  static constexpr std::array<std::string_view, 10> tags{"b", "i", "u", "font", "color", "size", "p", "span", "strike", "s"};
  return std::find(tags.begin(), tags.end(), name) != tags.end();
}

// Decodes the entity at text[i] ('&'); returns the bytes consumed (0 when it is no entity).
std::size_t DecodeEntity(std::string_view text, std::size_t i, std::string& out) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> entities{{
      {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}}};
  for (auto& [name, value] : entities) {
    if (text.substr(i, name.size()) == name) {
      out += value;
      return name.size();
    }
  }
  return 0;
}

// Each entity is decoded once and its output is not scanned again: "&amp;lt;" becomes "&lt;", not
// "<".
std::string DecodeEntities(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (std::size_t n = DecodeEntity(text, i, out)) {
        i += n;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

struct Tag {
  std::string name;
  bool closing = false;
  std::string href;
};

// Reads "name attr=value ..." (the text between '<' and '>'); false when it is not a tag.
bool ParseTag(std::string_view body, Tag& tag) {
  std::size_t i = 0;
  if (i < body.size() && body[i] == '/') {
    tag.closing = true;
    ++i;
  }
  std::size_t start = i;
  while (i < body.size() && std::isalpha(static_cast<unsigned char>(body[i]))) ++i;
  // No letter right after '<' or '</' means no tag, so "<3" stays text.
  if (i == start) return false;
  tag.name = Lower(body.substr(start, i - start));
  // The name has to end at a space, '/', '=' or the end of the body; "b2" is therefore not taken
  // for "b".
  if (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/' && body[i] != '=')
    return false;
  // Attributes: key=value, key="value" or key='value'; only href matters here.
  while (i < body.size()) {
    while (i < body.size() && (std::isspace(static_cast<unsigned char>(body[i])) || body[i] == '/')) ++i;
    if (i >= body.size()) break;
    std::size_t keyStart = i;
    while (i < body.size() && body[i] != '=' && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    std::string key = Lower(body.substr(keyStart, i - keyStart));
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        char quote = body[i++];
        std::size_t end = body.find(quote, i);
        // An unclosed quote rejects the whole tag, and the caller then shows it as written.
        if (end == std::string_view::npos) return false;
        value = DecodeEntities(body.substr(i, end - i));
        i = end + 1;
      } else {
        std::size_t valueStart = i;
        while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        value = DecodeEntities(body.substr(valueStart, i - valueStart));
      }
    }
    // The font, color and size tags also take a bare value ("<color=#ff0000>").
    if (key == "href" || (tag.name == "a" && key.empty())) tag.href = value;
  }
  return true;
}

}  // namespace

// --- text fields ---

TextField::TextField() { setTextFormat(format_); }

void TextField::setText(std::string text) {
  if (isDisposed()) return;
  text_ = std::move(text);
  TextChanged();
}

void TextField::setTextFormat(const TextFormat& format) {
  if (isDisposed()) return;
  format_ = format;
  fontName_ = format_.font.empty() ? Config::defaultFont() : format_.font;
  font_ = FontRegistry::GetFont(fontName_);
}

// --- rich text ---

RichText RichText::Parse(std::string_view markup) {
  RichText out;
  bool inLink = false;
  std::size_t labelStart = 0;
  // Takes the label from the plain text gathered since the link opened, so formatting inside it is
  // already gone: "go <b>on</b>" gives "go on". Does nothing when no link is open.
  auto closeLink = [&] {
    if (!inLink) return;
    out.links.back().label = out.plain.substr(labelStart);
    inLink = false;
  };
  std::size_t i = 0;
  while (i < markup.size()) {
    char c = markup[i];
    if (c == '<') {
      std::size_t close = markup.find('>', i + 1);
      std::size_t nextOpen = markup.find('<', i + 1);
      Tag tag;
      // A '<' can open a tag only if a '>' comes before the next '<'. In "a < b <b>c</b>" the
      // first '<' fails this and is kept, giving "a < b c".
      if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close) &&
          ParseTag(markup.substr(i + 1, close - i - 1), tag)) {
        bool handled = true;
        if (tag.name == "a") {
          // Runs for opening tags too: links do not nest, so a new one ends the one before it.
          closeLink();
          if (!tag.closing) {
            out.links.push_back({tag.href, {}});
            inLink = true;
            labelStart = out.plain.size();
          }
        } else if (tag.name == "br") {
          out.plain += '\n';
        } else if (!IsFormattingTag(tag.name)) {
          // For an unknown tag only the '<' is emitted below; the scan resumes right after it, so
          // entities inside the tag are still decoded.
          handled = false;
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
      out.plain += c;
      ++i;
      continue;
    }
    if (c == '&') {
      if (std::size_t n = DecodeEntity(markup, i, out.plain)) {
        i += n;
        continue;
      }
    }
    out.plain += c;
    ++i;
  }
  closeLink();
  return out;
}

void RichTextField::TextChanged() {
  auto parsed = RichText::Parse(text());
  plain_ = std::move(parsed.plain);
  links_ = std::move(parsed.links);
}

bool RichTextField::ClickLink(std::string_view href) {
  for (std::size_t i = 0; i < links_.size(); ++i) {
    // When several links share a target the first one is clicked; the others can be reached by
    // index.
    if (links_[i].href == href) return ClickLinkAt(static_cast<int>(i));
  }
  return false;
}

bool RichTextField::ClickLinkAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= links_.size() || !CanInteract()) return false;
  auto keep = shared_from_this();  // a handler may dispose the field
  // Copied because a handler may set a new text, which replaces links_.
  std::string href = links_[static_cast<std::size_t>(index)].href;
  onClickLink.Call(std::move(href));
  return true;
}

void RichTextField::Dispose() {
  onClickLink.Clear();
  TextField::Dispose();
}

// --- text input ---

std::string TruncateUtf8(std::string_view text, std::size_t maxChars) {
  std::size_t i = 0;
  std::size_t chars = 0;
  while (i < text.size() && chars < maxChars) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the expected length. A sequence cut off by the end or broken by a byte
    // that is no continuation falls back to one byte, so the scan stays inside the text. With
    // maxChars 1, the bytes C3 A9 41 keep C3 A9, while C3 41 keeps only C3.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + len > text.size()) len = 1;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        len = 1;
        break;
      }
    }
    i += len;
    ++chars;
  }
  return std::string(text.substr(0, i));
}

bool TextInput::Input(std::string text) {
  if (!editable_ || !CanInteract()) return false;
  auto keep = shared_from_this();
  // The limit applies to typing only; setText called from code does not cut the text.
  if (maxLength_ > 0) text = TruncateUtf8(text, static_cast<std::size_t>(maxLength_));
  // The field takes a copy, as the same string goes on to the listeners, who find text() already
  // updated.
  setText(text);
  onChanged.Call(std::move(text));
  return true;
}

void TextInput::Dispose() {
  onChanged.Clear();
  TextField::Dispose();
}

}  // namespace engine::ui
