/*
 * Provides the base class for UI tests and a small UI package as JSON text. SetUp clears the
 * global engine and UI state and fixes the frame step, the test body then drives time through
 * Player, and TearDown clears up again. The package holds a start screen and a login screen, with
 * a branch "en" that has its own "bar" component whose maximum is 1 instead of 100.
 */
#pragma once
// A clean UI for each test: fresh player loop, log, UI state and tweens, frames of 0.25 s.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"

namespace uitest {

// A start screen and a login screen, as the start-up code expects them.
inline constexpr const char* kAppStart = R"json({
  "name": "appstart",
  "components": [
    { "name": "appstart", "width": 1280, "height": 720, "children": [
        { "name": "progressbar", "component": "bar", "y": 600 },
        { "name": "tips", "type": "richtext", "text": "see <a href=\"https://help\">help</a>" },
        { "name": "versionTxt", "type": "text", "fontSize": 18, "color": "#ff000080" },
        { "name": "bgImg", "type": "loader", "width": 1280, "height": 720 },
        { "name": "popup", "type": "component", "visible": false, "children": [
            { "name": "content", "type": "text", "text": "sure?" },
            { "name": "etermineBtn", "component": "okButton" },
            { "name": "cancelBtn", "type": "button", "title": "no" } ] } ] },
    { "name": "bar", "children": [
        { "name": "progerssBar", "type": "progressbar", "max": 100 },
        { "name": "tips", "type": "text", "text": "checking" } ] },
    { "name": "okButton", "type": "button", "title": "yes", "children": [
        { "name": "title", "type": "text" } ] },
    { "name": "login", "children": [
        { "name": "serverCb", "type": "combobox", "items": ["dev", "test"], "values": ["dev", "test"],
          "children": [ { "name": "title", "type": "text" } ] },
        { "name": "openidTxt", "type": "input", "maxLength": 8 },
        { "name": "enterGameBtn", "type": "button", "title": "enter" },
        { "name": "offlineBtn", "type": "button", "title": "offline" } ] }
  ],
  "images": [ { "name": "logo", "width": 256, "height": 128, "texture": "logoTex" } ],
  "branches": { "en": { "components": [
    { "name": "bar", "children": [
        { "name": "progerssBar", "type": "progressbar", "max": 1 },
        { "name": "tips", "type": "text", "text": "checking (en)" } ] } ] } }
})json";

class UiTest : public ::testing::Test {
 protected:
  // The reset state is global to the process, so a test deriving from this class must call this
  // version if it overrides SetUp.
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    engine::Application::Reset();
    engine::ui::ResetAll();
    // Makes animation results exact: a one-second tween takes four frames and moves a quarter of
    // the way in each.
    engine::Time::SetFixedFrameStep(0.25);
  }
  void TearDown() override {
    // UI state goes first here, while the player it ran under has not yet been reset.
    engine::ui::ResetAll();
    engine::Player::Reset();
    // The step is global as well, so it is put back to 0 and tests outside this fixture do not
    // inherit 0.25.
    engine::Time::SetFixedFrameStep(0);
  }
};

}  // namespace uitest
