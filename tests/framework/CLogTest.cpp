/*
 * Checks when CLog passes an error on to the engine log. Each case sets the two static switches in
 * MacroDefinition, logs once and counts the error entries.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/core/CLog.h"
#include "framework/core/MacroDefinition.h"

namespace {

// One combination of switches and whether the message should get through.
struct CLogCase {
  bool isDebug;
  int logType;
  bool written;
};

class CLogGate : public ::testing::TestWithParam<CLogCase> {
 protected:
  // The switches are static, so they are restored for the tests that follow.
  void TearDown() override {
    MacroDefinition::Reset();
    engine::Log::Reset();
  }
};

TEST_P(CLogGate, WritesOnlyWhenDebugOrBitZero) {
  engine::Log::Reset();
  MacroDefinition::IsDebug = GetParam().isDebug;
  // Without debug the lowest bit decides: 1 and 3 have it, 0 and 2 do not, and -1 has all bits
  // set.
  MacroDefinition::LogType = GetParam().logType;
  CLog::LogError("framework failure");
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), GetParam().written ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Switches, CLogGate,
                         ::testing::Values(CLogCase{false, -1, true}, CLogCase{false, 0, false},
                                           CLogCase{false, 1, true}, CLogCase{false, 2, false},
                                           CLogCase{false, 3, true}, CLogCase{true, 0, true}),
                         [](const auto& caseInfo) {
                           // Test names allow only letters, digits and underscores, so the minus
                           // sign of -1 is avoided by writing 99.
                           return std::string(caseInfo.param.isDebug ? "debug" : "release") + "_type" +
                                  std::to_string(caseInfo.param.logType < 0 ? 99 : caseInfo.param.logType);
                         });

}  // namespace
