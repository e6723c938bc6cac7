/*
 * Tests the widgets: progress bars, rich text, buttons, combo boxes, text input, fonts and
 * disposed objects. User actions such as Click, ClickLink, SelectItem and Input are called
 * directly and report whether they were accepted, while plain setters stand for changes made by
 * code. Handlers collect what they receive in local variables, which are then compared. Animations
 * advance only when the test runs player frames, each worth 0.25 s.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "engine/tween/Tween.h"

using namespace engine;
using namespace engine::ui;
using engine::tween::Tween;

namespace {

class WidgetsTest : public uitest::UiTest {
 protected:
  // Objects a user can reach are on stage.
  template <class T>
  std::shared_ptr<T> OnStage() {
    // Created and added in one step, since clicks on an object that is off stage are refused.
    auto obj = UIObject::Create<T>();
    UIRoot::Instance()->AddChild(obj);
    return obj;
  }
};

TEST_F(WidgetsTest, ProgressValueAnimatesForwardAndJumpsWhenSetDirectly) {
  auto bar = UIObject::Create<ProgressBar>();
  // From 0 to 80 in one second is four frames, so each frame adds 20.
  bar->TweenValue(80, 1.0f);
  EXPECT_TRUE(bar->isTweening());
  Player::Frame();
  EXPECT_DOUBLE_EQ(bar->value(), 20);
  Player::Frame();
  EXPECT_DOUBLE_EQ(bar->value(), 40);
  // Going back is set at once and the running animation stops there.
  bar->setValue(30);
  EXPECT_FALSE(bar->isTweening());
  // Long enough for the old animation to have reached 80, so a value still at 30 shows that it is
  // really gone.
  Player::RunFrames(4);
  EXPECT_DOUBLE_EQ(bar->value(), 30);

  bar->TweenValue(50, 0.5f);
  // One of two frames is done, so the bar is halfway from 30 to 50, at 40. The next animation must
  // start from there.
  Player::Frame();
  bar->TweenValue(100, 0.5f);  // a new target replaces the running animation from where it is
  EXPECT_DOUBLE_EQ(bar->value(), 40);
  Player::RunFrames(2);
  EXPECT_DOUBLE_EQ(bar->value(), 100);
  EXPECT_FALSE(bar->isTweening());
}

TEST_F(WidgetsTest, DisposingABarStopsItsAnimation) {
  auto bar = UIObject::Create<ProgressBar>();
  // The returned tween is kept apart from the bar so that its state can still be read after the
  // bar is disposed.
  auto tween = bar->TweenValue(100, 1.0f);
  Player::Frame();
  bar->Dispose();
  EXPECT_TRUE(tween->killed());
  bar.reset();  // the tween must not write into a freed bar
  Player::RunFrames(5);
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(WidgetsTest, RichTextMarkupGivesPlainTextAndLinks) {
  // Each row pairs markup with the expected plain text and links. The rows cover entities inside
  // attributes, tag names in either case, three ways of quoting, a line break from br, a link left
  // open until the end, and a second link that ends the first. Unknown tags, unknown entities and
  // stray angle brackets stay in the text.
  struct Case {
    std::string markup, plain;
    std::vector<std::pair<std::string, std::string>> links;
  } cases[] = {
      {"plain", "plain", {}},
      {R"(go <a href="http://a/?x=1&amp;y=2">here</a> now)", "go here now", {{"http://a/?x=1&y=2", "here"}}},
      {"<A HREF='u1'>one</a><a href=u2>two</A>", "onetwo", {{"u1", "one"}, {"u2", "two"}}},
      {"<b>bold</b><br/><font size=20 color=#ff0000>red</font>", "bold\nred", {}},
      {"<a href=\"open\">never closed", "never closed", {{"open", "never closed"}}},
      {"<a href=\"x\">first<a href=\"y\">second</a>", "firstsecond", {{"x", "first"}, {"y", "second"}}},
      {"1 < 2 and 3 > 2 &lt;tag&gt; &unknown;", "1 < 2 and 3 > 2 <tag> &unknown;", {}},
      {"<script>x</script><a href=\"unclosed>", "<script>x</script><a href=\"unclosed>", {}},
      {"<<a href=\"z\">>", "<>", {{"z", ">"}}},
  };
  for (auto& c : cases) {
    auto parsed = RichText::Parse(c.markup);
    EXPECT_EQ(parsed.plain, c.plain) << c.markup;
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the
    // expected length.
    ASSERT_EQ(parsed.links.size(), c.links.size()) << c.markup;
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      EXPECT_EQ(parsed.links[i].href, c.links[i].first) << c.markup;
      EXPECT_EQ(parsed.links[i].label, c.links[i].second) << c.markup;
    }
  }
}

TEST_F(WidgetsTest, LinkClicksCarryTheTargetOnlyWhereAUserCouldClick) {
  auto rich = UIObject::Create<RichTextField>();
  rich->setText(R"(<a href="https://one">1</a> <a href="https://two">2</a>)");
  std::vector<std::string> clicked;
  rich->onClickLink.Add([&](EventContext& ctx) {
    clicked.push_back(ctx.data);
    EXPECT_EQ(ctx.sender, rich.get());
  });
  EXPECT_FALSE(rich->ClickLink("https://one"));  // not on stage
  UIRoot::Instance()->AddChild(rich);
  EXPECT_TRUE(rich->ClickLink("https://two"));
  EXPECT_TRUE(rich->ClickLinkAt(0));
  EXPECT_FALSE(rich->ClickLink("https://three"));
  // Two links have indexes 0 and 1, so 2 is just past the end.
  EXPECT_FALSE(rich->ClickLinkAt(2));
  rich->setVisible(false);
  EXPECT_FALSE(rich->ClickLink("https://one"));
  // Holds only the two accepted clicks in call order; refused ones must not reach the handler.
  EXPECT_EQ(clicked, (std::vector<std::string>{"https://two", "https://one"}));
}

TEST_F(WidgetsTest, ButtonClickReachesHandlersThatMayDisposeTheScreen) {
  auto screen = OnStage<UIComponent>();
  auto button = UIObject::Create<Button>();
  screen->AddChild(button);
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  button->onClick.Add([&] {
    screen->Dispose();  // the login screen goes away from inside its own button's handler
    screen.reset();
  });
  button->onClick.Add([&] { ++clicks; });
  // A weak pointer lets the test see when the button is freed without keeping it alive itself.
  std::weak_ptr<Button> weak = button;
  button.reset();
  // The temporary from lock() owns the button until the whole expression ends, so the object
  // outlives its own Click even though a handler disposes the screen.
  ASSERT_TRUE(weak.lock()->Click());
  EXPECT_EQ(clicks, 1);  // disposing the button dropped the handler after the disposing one
  // Once that temporary is gone nobody else holds the button, so disposal left no hidden owner
  // behind.
  EXPECT_TRUE(weak.expired());

  auto hidden = OnStage<Button>();
  hidden->onClick.Add([&] { ++clicks; });
  // Invisible and untouchable are tried one at a time, because either alone must block the click.
  hidden->setVisible(false);
  EXPECT_FALSE(hidden->Click());
  hidden->setVisible(true);
  hidden->setTouchable(false);
  EXPECT_FALSE(hidden->Click());
  hidden->setTouchable(true);
  EXPECT_TRUE(hidden->Click());
  // The count was 1 before this button, so exactly one of its three clicks got through.
  EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetsTest, ThrowingHandlersAreLoggedAndTheRestStillRun) {
  auto button = OnStage<Button>();
  std::vector<int> order;
  // Captured by reference because the id exists only after the next handler has been added. It is
  // filled in before Click runs, so the first handler removes the right one.
  int second = 0;
  button->onClick.Add([&] {
    order.push_back(1);
    button->onClick.Remove(second);  // removed during the call: skipped
    throw std::runtime_error("handler broke");
  });
  second = button->onClick.Add([&] { order.push_back(2); });
  button->onClick.Add([&] { order.push_back(3); });
  button->Click();
  // The exception must neither reach the caller of Click nor stop the third handler.
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_TRUE(Log::Contains("handler broke"));
}

TEST_F(WidgetsTest, ComboBoxSelectionAndValues) {
  auto combo = OnStage<ComboBox>();
  combo->setItems({"Dev server", "Test server", "Live"});
  // One value fewer than there are items, so index 2 can be selected but has an empty value.
  combo->setValues({"dev", "test"});
  EXPECT_EQ(combo->selectedIndex(), -1);
  EXPECT_EQ(combo->value(), "");
  combo->setSelectedIndex(1);
  EXPECT_EQ(combo->value(), "test");
  EXPECT_EQ(combo->text(), "Test server");
  combo->setSelectedIndex(2);
  EXPECT_EQ(combo->value(), "");  // an item without a value
  // An index past the end clears the selection instead of keeping the old one.
  combo->setSelectedIndex(7);
  EXPECT_EQ(combo->selectedIndex(), -1);
  combo->setValue("dev");
  EXPECT_EQ(combo->selectedIndex(), 0);
  // Unlike a bad index, an unknown value leaves the selection as it was.
  combo->setValue("missing");
  EXPECT_EQ(combo->selectedIndex(), 0);

  std::vector<std::string> changes;
  combo->onChanged.Add([&](EventContext& ctx) { changes.push_back(ctx.data); });
  // Selecting as a user moves from index 0 to 1 and raises the event, which carries the value
  // "test" and not the item's label.
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_TRUE(combo->SelectItem(1));  // the same pick again changes nothing
  EXPECT_FALSE(combo->SelectItem(3));
  combo->setSelectedIndex(0);  // set by code: no event
  EXPECT_EQ(changes, std::vector<std::string>{"test"});
  // Index 0 still exists in the shorter list, so it stays selected; the empty list further down
  // leaves nothing to select and gives -1.
  combo->setItems({"only"});
  EXPECT_EQ(combo->selectedIndex(), 0);
  combo->setSelectedIndex(0);
  combo->setItems({});
  EXPECT_EQ(combo->selectedIndex(), -1);
}

TEST_F(WidgetsTest, TextInputTakesTypedTextCutToItsLengthInCharacters) {
  auto input = OnStage<TextInput>();
  input->setMaxLength(3);
  std::vector<std::string> changes;
  input->onChanged.Add([&](EventContext& ctx) { changes.push_back(ctx.data); });
  // Each character takes three bytes in UTF-8. The limit of 3 keeps nine of the twelve bytes, so
  // it counts characters and does not split one.
  EXPECT_TRUE(input->Input("\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97\xEF\xBC\x9F"));  // four CJK characters
  EXPECT_EQ(input->text(), "\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97");
  input->setText("typed by code, longer than the limit");  // code is not cut
  // Still the one change from Input: setText raises no event.
  EXPECT_EQ(changes.size(), 1u);
  input->setEditable(false);
  EXPECT_FALSE(input->Input("x"));
  EXPECT_EQ(TruncateUtf8("ab\xE4\xBD", 3), "ab\xE4");  // a cut-off sequence counts byte by byte
  EXPECT_EQ(TruncateUtf8("abc", 0), "");
}

TEST_F(WidgetsTest, TextFormatsResolveTheirFontWhenApplied) {
  auto field = UIObject::Create<TextField>();
  EXPECT_EQ(field->fontName(), "");
  EXPECT_FALSE(field->font());

  // One font object goes under two registered names, neither of which is its own name, so the
  // lookup has to go by the registered name.
  auto kaiti = std::make_shared<UIFont>("simhei", nullptr);
  FontRegistry::RegisterFont(kaiti, "KaiTi");
  FontRegistry::RegisterFont(kaiti, "FZShengSKSJW_Cu");
  Config::setDefaultFont("KaiTi");
  EXPECT_EQ(field->fontName(), "");  // nothing changes until the format is applied again
  // Applying the same format again is what resolves the empty font name to the current default.
  field->setTextFormat(field->textFormat());
  EXPECT_EQ(field->fontName(), "KaiTi");
  EXPECT_EQ(field->font(), kaiti);

  TextFormat named = field->textFormat();
  named.font = "FZShengSKSJW_Cu";
  field->setTextFormat(named);
  EXPECT_EQ(field->font(), kaiti);
  named.font = "Arial";  // built in: no registered font
  field->setTextFormat(named);
  // An unregistered name is kept as written, while font() stays empty.
  EXPECT_EQ(field->fontName(), "Arial");
  EXPECT_FALSE(field->font());
  EXPECT_EQ(FontRegistry::GetFont("KaiTi"), kaiti);
  FontRegistry::UnregisterFont("KaiTi");
  EXPECT_FALSE(FontRegistry::GetFont("KaiTi"));
}

TEST_F(WidgetsTest, DisposedWidgetsIgnoreChanges) {
  auto field = UIObject::Create<TextField>();
  field->setText("before");
  field->Dispose();
  // After disposal each setter must leave the state alone: the text keeps its last value, x stays
  // 0 and the object still reports itself visible.
  field->setText("after");
  field->SetXY(5, 5);
  field->setVisible(false);
  EXPECT_EQ(field->text(), "before");
  EXPECT_EQ(field->x(), 0);
  EXPECT_TRUE(field->visible());
  EXPECT_TRUE(field->isDisposed());
}

}  // namespace
