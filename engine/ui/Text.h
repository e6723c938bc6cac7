#pragma once
// Text widgets: plain text fields, rich text fields with clickable links, and text inputs.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Config.h"
#include "engine/ui/UIObject.h"

namespace engine::ui {

struct TextFormat {
  std::string font;  // empty: the default font
  int size = 12;
  Color color{0, 0, 0, 1};
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // Outline and drop shadow (an outline width of 0 draws none).
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 1};
  Color shadowColor{0, 0, 0, 1};
  Vector2 shadowOffset{0, 0};
  bool operator==(const TextFormat&) const = default;
};

class TextField : public UIObject {
 public:
  TextField();
  std::string text() const override { return text_; }
  void setText(std::string text) override;

  const TextFormat& textFormat() const { return format_; }
  // Applies the format; its font is looked up now, so applying the same format again picks up a
  // changed default font or a newly registered one.
  void setTextFormat(const TextFormat& format);
  // The font name in use: the format's, or the default font when the format names none.
  const std::string& fontName() const { return fontName_; }
  // The registered font in use; null for a built-in font.
  const std::shared_ptr<UIFont>& font() const { return font_; }

 protected:
  virtual void TextChanged() {}

 private:
  std::string text_;
  TextFormat format_;
  std::string fontName_;
  std::shared_ptr<UIFont> font_;
};

// Rich text: the text may hold markup. Links are written <a href="target">label</a>; the tags
// b, i, u, font, color, size, p, span and their closings are formatting; <br> is a line break;
// &lt; &gt; &amp; &quot; &apos; and &nbsp; are decoded. Anything else stays as written.
class RichTextField : public TextField {
 public:
  struct Link {
    std::string href;
    std::string label;
  };
  const std::vector<Link>& links() const { return links_; }
  // The text as shown, without markup.
  const std::string& plainText() const { return plain_; }

  const Color& linkColor() const { return linkColor_; }
  void setLinkColor(const Color& color) { linkColor_ = color; }

  // A user's click on the link with this target: fires onClickLink with the target as data.
  // False when no such link is shown or the field cannot be clicked.
  bool ClickLink(std::string_view href);
  bool ClickLinkAt(int index);

  EventListener onClickLink{this, "onClickLink"};

  void Dispose() override;

 protected:
  void TextChanged() override;

 private:
  std::vector<Link> links_;
  std::string plain_;
  Color linkColor_{0.2f, 0.4f, 1.0f, 1.0f};
};

// Parses rich-text markup (exposed for tests and fuzzing).
struct RichText {
  std::string plain;
  std::vector<RichTextField::Link> links;
  static RichText Parse(std::string_view markup);
};

class TextInput : public TextField {
 public:
  const std::string& promptText() const { return prompt_; }
  void setPromptText(std::string prompt) { prompt_ = std::move(prompt); }
  // Characters (not bytes) a user may type; 0 for no limit.
  int maxLength() const { return maxLength_; }
  void setMaxLength(int length) { maxLength_ = length > 0 ? length : 0; }
  bool editable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }

  // A user typing: replaces the text (cut to maxLength) and fires onChanged with the new text.
  // False when the input cannot take input.
  bool Input(std::string text);

  EventListener onChanged{this, "onChanged"};

  void Dispose() override;

 private:
  std::string prompt_;
  int maxLength_ = 0;
  bool editable_ = true;
};

// The first `maxChars` UTF-8 characters of `text` (invalid bytes count as one character each).
std::string TruncateUtf8(std::string_view text, std::size_t maxChars);

}  // namespace engine::ui
