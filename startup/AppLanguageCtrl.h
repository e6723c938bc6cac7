#pragma once
// Switches the UI texts to the language of the current server section before the scripts start:
// the language's string table (XML, the UI package's format) is taken from the copy the basis
// step keeps, or else (no copy, or a copy that is not a string table) fetched from the bundle
// server, made the UI package's string table, and the UI branch is set to the language key. The
// fetch is repeated until it arrives; a fetched table that cannot be read, or a language the asset
// list does not carry, leaves the built-in texts and start-up goes on. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "framework/net/RepeatRequest.h"

class AppLanguageCtrl : public engine::Behaviour {
 public:
  // The fixed part of the language files' names in the section "txt": FilePrefix + language.
  static constexpr std::string_view FilePrefix = "lang_";
  static constexpr int TimeoutSeconds = 5;

  // Switches, then calls callback exactly once.
  void SwitchLan(std::function<void()> callback);
  // Fetches bundleUrl + fileName + ".txt" until it arrives, then calls callback with the text.
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> Download(const std::string& fileName,
                                                                     std::function<void(const std::string&)> callback);

  // Makes `xml` the UI string table and `lan` the branch; false (logged, nothing changed) when
  // the text is not a string table.
  static bool Apply(std::string_view xml, const std::string& lan);

 private:
  std::shared_ptr<morvane::Framework::Http::RepeatRequest> request_;
};
