/*
 * Compares two readers of INI text. INIReader trims, joins continuation lines, keeps repeated
 * sections apart, splits sub-groups and can write its content back. FastIni cuts lines into keys
 * and values with hardly any clean-up, refuses repeats with DataError and serves lookups only. The
 * first tests feed both readers the same or similar text to fix where they differ; the later ones
 * cover each reader's loading, lookup and file handling. For INIReader the kind of argument
 * matters: a string_view appends to what is loaded, while bytes or a file replace it.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/data/DataError.h"
#include "framework/ini/FastIni.h"
#include "framework/ini/INIReader.h"
#include "tests/support/TempDir.h"
#include "tools/content/IniWriter.h"

namespace {

using morvane::Framework::DataError;
using morvane::Framework::FastIni;
using morvane::Framework::INIReader;
using morvane::Framework::INISection;
using morvane::tools::IniWriter;

// Only views the text, which must outlive the span. It also selects the byte overload of LoadData,
// which for INIReader replaces the content.
std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Gives different marks for a missing section and a missing key, so neither can be confused with
// an empty value.
std::string Value(const INIReader& ini, std::string_view sec, std::string_view key) {
  const INISection* s = ini.FindSection(sec);
  if (s == nullptr) return "<no section>";
  const std::string* v = s->GetValue(key);
  return v ? *v : "<no key>";
}

TEST(IniDialects, TrimmingAndLineEnds) {
  const std::string text = IniWriter("\r\n").Section("a").Line("k = v ").str();
  INIReader ini;
  ini.LoadData(std::string_view(text));
  EXPECT_EQ(Value(ini, "a", "k"), "v");
  // Unicode spaces trim like ASCII ones: ideographic space, no-break space, the U+2000 block.
  ini.LoadData(std::string_view("[u]\n\u3000name\u00A0=\u2003\u00A0v\u3000w\u3000\u00A0\n"));
  EXPECT_EQ(Value(ini, "u", "name"), "v\u3000w");

  FastIni fast;
  fast.LoadData(text);
  // FastIni cuts only at "=" and the line feed. From "k = v \r\n" the key is "k " with its space,
  // and the value keeps both spaces and the carriage return.
  EXPECT_EQ(fast.GetValue("a", "k "), " v \r");
  EXPECT_FALSE(fast.GetValue("a", "k").has_value());
  // A section line without "]" keeps its carriage return in the name.
  fast.LoadData(std::string("[b\r\nx=1\n"));
  EXPECT_EQ(fast.GetValue("b\r", "x"), "1");
}

TEST(IniDialects, ContinuationLinesAndKeyOnlyLines) {
  INIReader ini;
  // The C++ literal puts a real backslash and the letter n at the start of the second line.
  // INIReader turns that pair into a line break and joins the rest to the value before it, giving
  // "one", a line break and "two".
  ini.LoadData(std::string_view("[a]\nk=one\n\\ntwo\nflag\n#k=comment\nlate=1"));
  EXPECT_EQ(Value(ini, "a", "k"), "one\ntwo");
  EXPECT_EQ(Value(ini, "a", "flag"), "");
  EXPECT_EQ(Value(ini, "a", "late"), "1");
  EXPECT_EQ(Value(ini, "a", "#k"), "<no key>");
  // The key with an empty value is not written back; the value's line break goes back as a
  // continuation, so a rewrite reads back the same values.
  EXPECT_EQ(ini.GetString(), "[a]\nk=one\n\\ntwo\nlate=1");
  INIReader again;
  again.LoadData(std::string_view(ini.GetString()));
  EXPECT_EQ(Value(again, "a", "k"), "one\ntwo");
  EXPECT_EQ(Value(again, "a", "two"), "<no key>");
  EXPECT_EQ(again.GetString(), ini.GetString());

  FastIni fast;
  fast.LoadData(std::string("[a]\nk=one\n\\ntwo\nflag\n"));
  EXPECT_EQ(fast.GetValue("a", "k"), "one");
  // The continuation and the bare "flag" have no "=", so FastIni stores neither and k is the only
  // entry.
  EXPECT_EQ(fast.FindSection("a")->size(), 1u);
}

TEST(IniDialects, LinesBeforeTheFirstSectionAreIgnored) {
  INIReader ini;
  ini.LoadData(std::string_view("x=1\n[a]\ny=2"));
  ASSERT_EQ(ini.sections.size(), 1u);
  EXPECT_EQ(Value(ini, "a", "x"), "<no key>");
  FastIni fast;
  fast.LoadData(std::string("x=1\n[a]\ny=2"));
  EXPECT_EQ(fast.Sections()->size(), 1u);
  EXPECT_EQ(fast.GetValue("a", "y"), "2");
}

TEST(IniDialects, RepeatedSectionsAndKeys) {
  const std::string text = "[a]\nx=1\n[a]\ny=2";
  INIReader ini;
  ini.LoadData(std::string_view(text));
  EXPECT_EQ(ini.sections.size(), 2u);
  // Lookups stop at the first section of that name, so y in the second one is not reachable by
  // name.
  EXPECT_EQ(Value(ini, "a", "x"), "1");
  EXPECT_EQ(Value(ini, "a", "y"), "<no key>");
  EXPECT_EQ(ini.GetString(), text);

  FastIni fast;
  EXPECT_THROW(fast.LoadData(text), DataError);
  // The load stops at the repeat but keeps what it had read up to there, so the first value is
  // still found after the exception.
  EXPECT_EQ(fast.GetValue("a", "x"), "1");
  EXPECT_THROW(fast.LoadData(std::string("[a]\nx=1\nx=2\n")), DataError);
  EXPECT_EQ(fast.GetValue("a", "x"), "1");
  EXPECT_EQ(fast.FindSection("a")->size(), 1u);

  // INIReader: a repeated key replaces the value where it stands.
  ini.LoadData(std::string_view("[b]\nx=1\ny=2\nx=3"));
  // The string_view load appended [b] to the two sections already there, hence the earlier text in
  // front. In [b], x has its new value in its old place before y.
  EXPECT_EQ(ini.GetString(), text + "\n[b]\nx=3\ny=2");
}

TEST(IniDialects, SubGroups) {
  INIReader ini;
  ini.LoadData(std::string_view("[a]\ngrp\\k=5\nplain=1\ngrp\\j=6\ngrp\\k=7\nother\\z=8"));
  const INISection* a = ini.FindSection("a");
  ASSERT_NE(a, nullptr);
  // A key with a backslash goes into the sub-group named before it and not into the section's
  // plain values.
  EXPECT_EQ(a->GetValue("k"), nullptr);
  ASSERT_EQ(a->Mates.size(), 2u);
  EXPECT_EQ(a->Mates[0].index, "grp");
  ASSERT_EQ(a->Mates[0].values.size(), 2u);
  // The group held k=5, then j=6; setting k=7 removes the old entry and appends the new one,
  // leaving j, k. Plain keys stay in place instead. On writing, sub-groups follow the plain keys,
  // wherever they stood in the text.
  EXPECT_EQ(a->Mates[0].values[1].key, "k");  // a changed key moves to the end
  EXPECT_EQ(ini.GetString(), "[a]\nplain=1\ngrp\\j=6\ngrp\\k=7\nother\\z=8");

  FastIni fast;
  fast.LoadData(std::string("[a]\ngrp\\k=5"));
  // FastIni knows no sub-groups; the backslash is just part of the key.
  EXPECT_EQ(fast.GetValue("a", "grp\\k"), "5");
}

TEST(IniDialects, ByteOrderMarkNeverHidesTheFirstSection) {
  // If the mark stayed in front of "[", the first line would not be seen as a section and its keys
  // would be dropped as text before any section.
  const std::string text = IniWriter().Bom().Section("a").Key("k", "v").str();
  INIReader ini;
  ini.LoadData(AsBytes(text));
  EXPECT_EQ(Value(ini, "a", "k"), "v");
  FastIni fast;
  fast.LoadData(AsBytes(text));
  EXPECT_EQ(fast.GetValue("a", "k"), "v");

  morvane::test::TempDir dir;
  const auto path = dir.Write("bom.ini", text);
  INIReader fromFile;
  fromFile.LoadFromFile(path);
  EXPECT_EQ(Value(fromFile, "a", "k"), "v");
  FastIni fastFile;
  fastFile.LoadFromFile(path);
  EXPECT_EQ(fastFile.GetValue("a", "k"), "v");
}

TEST(IniDialects, InvalidUtf8BecomesReplacementCharacters) {
  INIReader ini;
  ini.LoadData(AsBytes("[a]\nk=\xFF!"));
  // The byte FF can't occur in UTF-8 and becomes U+FFFD, whose encoding is EF BF BD. The "!" after
  // it survives.
  EXPECT_EQ(Value(ini, "a", "k"), "\xEF\xBF\xBD!");
}

TEST(INIReader, LoadingReplacesOrAppends) {
  morvane::test::TempDir dir;
  INIReader ini;
  ini.LoadData(std::string_view("[a]\nx=1"));
  ini.LoadData(std::string_view("[b]\ny=2"));  // appends
  EXPECT_EQ(ini.sections.size(), 2u);
  ini.LoadData(AsBytes("[c]\nz=3"));           // replaces
  EXPECT_EQ(ini.sections.size(), 1u);
  ini.LoadData(std::span<const uint8_t>());
  EXPECT_TRUE(ini.sections.empty());
  ini.LoadData(std::string_view(""));  // an empty text adds nothing
  EXPECT_TRUE(ini.sections.empty());

  ini.LoadData(std::string_view("[a]\nx=1"));
  // A missing file clears the reader without an exception, just like an empty one. FastIni treats
  // an empty file differently.
  ini.LoadFromFile(dir / "missing.ini");
  EXPECT_TRUE(ini.sections.empty());
  ini.LoadData(std::string_view("[a]\nx=1"));
  ini.LoadFromFile(dir.Write("empty.ini", ""));
  EXPECT_TRUE(ini.sections.empty());
}

TEST(INIReader, SectionsAreFoundCreatedAndRemoved) {
  INIReader ini;
  ini.LoadData(std::string_view("[a]\nx=1\n[b]\n[a]\nx=2"));
  INISection& b = ini.FindOrCreateSection("b");
  EXPECT_EQ(&b, ini.FindSection("b"));
  INISection& c = ini.FindOrCreateSection("c");
  c.Add(" key ", " val ");
  EXPECT_EQ(ini.sections.back().Name, "c");
  // Removes only the first match, so the second [a] with x=2 comes into view. The second call
  // removes that one, and the third finds nothing.
  EXPECT_TRUE(ini.RemoveSection("a"));
  EXPECT_EQ(Value(ini, "a", "x"), "2");
  EXPECT_TRUE(ini.RemoveSection("a"));
  EXPECT_FALSE(ini.RemoveSection("a"));
  EXPECT_EQ(ini.GetString(), "[b]\n[c]\nkey=val");
}

TEST(INIReader, ChangeCallbacksRunGuardedOnRealChanges) {
  engine::Log::Reset();
  INISection s("a");
  int calls = 0;
  s.ValueListener.emplace();
  (*s.ValueListener)["k"].push_back([](INISection&) { throw std::runtime_error("listener failed"); });
  (*s.ValueListener)["k"].push_back(nullptr);
  (*s.ValueListener)["k"].push_back([&](INISection& sec) {
    ++calls;
    EXPECT_EQ(&sec, &s);
  });
  s.Add("k", "1");
  s.Add("k", "1");  // unchanged: no callback
  s.Add("k", "2");
  s.Add("other", "x");
  s.Add("grp\\k", "3");  // sub-groups call nothing
  // k really changes twice, to 1 and to 2. Each change logs one error from the throwing callback,
  // and the counting one, registered last, still runs.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 2u);
  EXPECT_TRUE(engine::Log::Contains("listener failed"));
  engine::Log::Reset();
}

TEST(INIReader, LargeSectionsKeepFirstMatchLookups) {
  INIReader ini;
  IniWriter w;
  w.Section("big");
  for (int i = 0; i < 100; ++i) w.Key(std::string("k").append(std::to_string(i)), std::to_string(i));
  w.Key("k7", "seven");
  ini.LoadData(std::string_view(w.str()));
  INISection& big = *ini.FindSection("big");
  // 100 keys and not 101, because the second k7 replaced the first.
  EXPECT_EQ(big.Values.size(), 100u);
  EXPECT_EQ(*big.GetValue("k7"), "seven");
  EXPECT_EQ(*big.GetValue("k99"), "99");
  // Lists changed directly are still searched correctly.
  big.Values.insert(big.Values.begin(), {"k99", "first"});
  EXPECT_EQ(*big.GetValue("k99"), "first");
  // Drops the inserted k99 and k0 to k48. k10 is gone, while k60 has moved to a new position and
  // must still be found.
  big.Values.erase(big.Values.begin(), big.Values.begin() + 50);
  EXPECT_EQ(big.GetValue("k10"), nullptr);
  EXPECT_EQ(*big.GetValue("k60"), "60");
}

TEST(INIReader, WriteToFileReplacesTheFileWhole) {
  morvane::test::TempDir dir;
  const auto path = dir.Write("setting.ini", "[old]\nx=1");
  INIReader ini;
  ini.LoadData(std::string_view("[new]\nv=\xE4\xB8\xAD"));
  ini.WriteToFile(path);
  EXPECT_EQ(morvane::test::ReadFileBytes(path), "[new]\nv=\xE4\xB8\xAD");
  // Exactly one entry means that no temporary file stays behind after the write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

  EXPECT_THROW(ini.WriteToFile(dir / "no-such-folder" / "x.ini"), std::runtime_error);
  // A failed write must not create the missing folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));

  INIReader back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.GetString(), ini.GetString());
}

TEST(FastIni, LoadFromFileRemembersTheLastPath) {
  morvane::test::TempDir dir;
  const auto one = dir.Write("one.txt", "[a]\nx=1\n");
  const auto empty = dir.Write("empty.txt", "");
  FastIni fast;
  EXPECT_FALSE(fast.Loaded());
  EXPECT_EQ(fast.GetValue("a", "x"), std::nullopt);
  fast.LoadFromFile(one);
  EXPECT_EQ(fast.GetValue("a", "x"), "1");
  dir.Write("one.txt", "[a]\nx=2\n");
  fast.LoadFromFile(one);  // the same path is not read again
  EXPECT_EQ(fast.GetValue("a", "x"), "1");
  fast.LoadFromFile(empty);  // an empty file keeps the table but is remembered
  EXPECT_EQ(fast.GetValue("a", "x"), "1");
  EXPECT_EQ(fast.lastPath(), empty.string());
  // Loading the empty file changed the remembered path, so one.txt counts as new again and its
  // rewritten content is read.
  fast.LoadFromFile(one);
  EXPECT_EQ(fast.GetValue("a", "x"), "2");
  fast.LoadFromFile(dir / "missing.txt");  // a missing file empties the table
  EXPECT_TRUE(fast.Loaded());
  EXPECT_EQ(fast.FindSection("a"), nullptr);
  // Unlike the empty file, the missing one is not remembered; the path stays at the last file that
  // was read.
  EXPECT_EQ(fast.lastPath(), one.string());
}

TEST(FastIni, FailedFileLoadCanBeRetried) {
  morvane::test::TempDir dir;
  const auto list = dir.Write("assets.txt", "[a]\nx=1\nx=2\n");
  FastIni fast;
  EXPECT_THROW(fast.LoadFromFile(list), DataError);
  dir.Write("assets.txt", "[a]\nx=3\n");
  // Works only because the failed load did not remember the path. Otherwise this call would be
  // skipped as a repeat and x would still be 1.
  fast.LoadFromFile(list);
  EXPECT_EQ(fast.GetValue("a", "x"), "3");
}

TEST(FastIni, LookupsBySpanAndCopiesThatOutliveTheReader) {
  FastIni fast;
  fast.LoadData(std::string("[basis]\nui=ui_main,1024\n[txt]\nmanifest=m0,10,0\n"));
  const std::string query = "txt/manifest";
  // The numbers are start and end, with the end excluded: "txt" is 0 to 3, the slash is at 3, and
  // "manifest" runs from 4 to 12.
  morvane::Framework::StringSpan block(query, 0, 3), key(query, 4, 12);
  EXPECT_EQ(fast.GetValue(block, key), "m0,10,0");
  EXPECT_EQ(fast.FindValue("basis", "ui"), "ui_main,1024");
  const FastIni copy = fast;
  fast.LoadData(std::string("[other]\n"));
  // The copy must keep its own hold on the text, since the original has by now loaded another one.
  EXPECT_EQ(copy.GetValue("basis", "ui"), "ui_main,1024");
  EXPECT_EQ(fast.FindSection("basis"), nullptr);
}

TEST(FastIni, LargeSectionsKeepEveryEntryFindableInFileOrder) {
  // Enough keys, with long shared prefixes, that the key table must spread and probe.
  std::string text = "[big]\n";
  // Each value is three times its index, so an entry paired with the wrong key shows up at once.
  for (int i = 0; i < 5000; ++i) text += "asset_7_" + std::to_string(i) + "=v" + std::to_string(i * 3) + "\n";
  text += "# comment=not a key\n[small]\nx=1\n";
  FastIni fast;
  fast.LoadData(text);
  const FastIni::KeyMap* big = fast.FindSection("big");
  ASSERT_NE(big, nullptr);
  // The comment line contains "=" but must not count as an entry, or the size would be 5001.
  ASSERT_EQ(big->size(), 5000u);
  int i = 0;
  // Walking the map must follow the file, whatever order the key table uses for lookups.
  for (const auto& [key, value] : *big) {
    ASSERT_EQ(key.View(), "asset_7_" + std::to_string(i));
    ASSERT_EQ(value.View(), "v" + std::to_string(i * 3));
    ++i;
  }
  for (int k = 0; k < 5000; k += 7) EXPECT_EQ(fast.FindValue("big", "asset_7_" + std::to_string(k)), "v" + std::to_string(k * 3));
  EXPECT_EQ(fast.FindValue("big", "asset_7_5000"), std::nullopt);
  // A shared prefix is not a match; keys compare over their full length.
  EXPECT_EQ(fast.FindValue("big", "asset_7_"), std::nullopt);
  EXPECT_EQ(fast.FindValue("small", "x"), "1");
  EXPECT_EQ(fast.FindSection("small")->find(std::string_view("y")), fast.FindSection("small")->end());

  // A repeat far into a big section is still found.
  const std::size_t cut = text.find('\n', 4000) + 1;
  // Position 6 skips "[big]" and its line feed, so the copied entries land in [again]. The added
  // asset_7_3 then repeats one near the start of that section, and the first value, v9 from 3 * 3,
  // stays.
  EXPECT_THROW(fast.LoadData(text + "[again]\n" + text.substr(6, cut - 6) + "asset_7_3=dup\n"), DataError);
  EXPECT_EQ(fast.FindValue("again", "asset_7_3"), "v9");
}

}  // namespace
