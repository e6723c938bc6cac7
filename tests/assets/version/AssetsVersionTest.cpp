/*
 * Checks how version strings are compared, how the app state is decided from them, and how the
 * version document is parsed. A parsed app version feeds SetAppVersion, which keeps the first
 * server version it compares with in static state. Tests that use it therefore call
 * AppVersion::Reset between decisions and at the end. Parsing errors are counted through the log,
 * which is reset before counting.
 */
#include <gtest/gtest.h>

#include "assets/version/AssetsVersion.h"
#include "engine/core/Log.h"

namespace {

// The result wanted is 1, 0 or -1 for first above, equal to or below second; nullopt stands for a
// missing version.
struct CompareCase {
  std::optional<std::string> first, second;
  int want;
};

TEST(AppVersion, CompareNumber) {
  // Blanks and a plus sign around a number are accepted, a negative part counts as negative, and
  // an empty, non-numeric or too large part reads as 0. A missing first version gives -1 even when
  // both are missing.
  const CompareCase cases[] = {
      {"1.2.10", "1.2.9", 1},   {"1.2.9", "1.2.10", -1}, {"1.2", "1.2.0", -1}, {"1.2.0", "1.2", 1},
      {"1.a", "1.0", 0},        {"1.x", "1.0", 0},       {"2.0", "2.0", 0},    {" 3 .+4", "3.4", 0},
      {"1.-1", "1.0", -1},      {"1..2", "1.0.2", 0},    {"1.99999999999", "1.0", 0},
      {std::nullopt, "1", -1},  {"1", std::nullopt, 1},  {std::nullopt, std::nullopt, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.first ? *c.first : "null") + " vs " + (c.second ? *c.second : "null"));
    std::optional<std::string_view> a, b;
    if (c.first) a = *c.first;
    if (c.second) b = *c.second;
    EXPECT_EQ(AppVersion::CompareNumber(a, b), c.want);
  }
}

TEST(AppVersion, SetAppVersionKeepsTheFirstServerVersion) {
  AppVersion::Reset();
  // An empty own version is the latest without a comparison, and no server version is kept, so the
  // next call can still set it.
  EXPECT_EQ(AppVersion::SetAppVersion("", "9.9"), static_cast<int>(AppState::IsLatest));
  EXPECT_FALSE(AppVersion::network_app_version.has_value());  // no comparison made
  EXPECT_EQ(AppVersion::SetAppVersion("1.0.0", "1.0.1"), static_cast<int>(AppState::NeedUpdate));
  EXPECT_EQ(AppVersion::network_app_version, "1.0.1");
  // A second document (review-server switch) does not replace the first app version.
  EXPECT_EQ(AppVersion::SetAppVersion("1.0.2", "1.0.5"), static_cast<int>(AppState::InReview));
  EXPECT_TRUE(AppVersion::IsInReview());
  EXPECT_EQ(AppVersion::network_app_version, "1.0.1");
  // Again judged against 1.0.1, which is equal, and not against 2.0.
  EXPECT_EQ(AppVersion::SetAppVersion("1.0.1", "2.0"), static_cast<int>(AppState::IsLatest));
  EXPECT_FALSE(AppVersion::IsInOverseas());
  AppVersion::OverseasKey = "tw";
  EXPECT_TRUE(AppVersion::IsInOverseas());
  AppVersion::Reset();
}

TEST(AssetsVersion, ReadsTheDocument) {
  // The unknown field "extra" is ignored.
  auto v = ParseAssetsVersion(
      R"({"assversion":"12","firstpack":"fp3","appversion":"1.2.0","codeversion":"c7","temp":4,)"
      R"("inisize":1000,"combine":1,"cbsize":2000,"extra":true})");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->assversion, "12");
  EXPECT_EQ(v->firstpack, "fp3");
  EXPECT_EQ(v->appversion, "1.2.0");
  EXPECT_EQ(v->codeversion, "c7");
  EXPECT_EQ(v->temp, 4);
  EXPECT_EQ(v->inisize, 1000);
  EXPECT_EQ(v->combine, 1);
  EXPECT_EQ(v->cbsize, 2000);

  // An empty object is still a valid document and takes the default values; only text that is no
  // JSON object gives null.
  auto empty = ParseAssetsVersion("{}");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->assversion, "");
  EXPECT_EQ(empty->temp, 0);
  // No app version: null, so the decision compares against a missing version (in review)
  // rather than an empty one (which reads as 0 and can make a "0" build the latest).
  EXPECT_EQ(empty->appversion, std::nullopt);
  EXPECT_EQ(ParseAssetsVersion(R"({"appversion":""})")->appversion, "");
  AppVersion::Reset();
  EXPECT_EQ(AppVersion::SetAppVersion("0", empty->appversion), static_cast<int32_t>(AppState::InReview));
  // Clears the kept server version, so the second decision rests on its own argument.
  AppVersion::Reset();
  EXPECT_EQ(AppVersion::SetAppVersion("0", std::string_view("")), static_cast<int32_t>(AppState::IsLatest));
  AppVersion::Reset();

  engine::Log::Reset();
  EXPECT_EQ(ParseAssetsVersion("not json"), nullptr);
  // Valid JSON, but an array is refused like broken text, with one error each.
  EXPECT_EQ(ParseAssetsVersion("[1]"), nullptr);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 2u);
}

TEST(AssetsVersion, NamesThatWouldLeaveTheirFolderAreDropped) {
  engine::Log::Reset();
  auto v = ParseAssetsVersion(
      R"({"assversion":"/../../etc/x","firstpack":"../secret","appversion":"1/../../x","codeversion":"../ok"})");
  ASSERT_NE(v, nullptr);
  // A dropped name reads as if the document had left it out: empty for these two, null for the app
  // version. The rest of the document stays usable.
  EXPECT_EQ(v->assversion, "");
  EXPECT_EQ(v->firstpack, "");
  EXPECT_EQ(v->appversion, std::nullopt);
  EXPECT_EQ(v->codeversion, "../ok");  // names no file
  // One error for each of the three dropped names.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 3u);
}

}  // namespace
