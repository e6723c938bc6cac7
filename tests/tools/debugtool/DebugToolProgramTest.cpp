// The debug tool program beside the player program: the player started with the console
// options connects to the tool, which prints the device and the Lua chunks it reads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/net/ReliableUdp.h"
#include "tests/support/TempDir.h"
#include "tools/player/DemoContent.h"

namespace {

namespace fs = std::filesystem;

std::string RunAndRead(const std::string& cmd, int* status) {
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(DebugToolProgram, ThePlayerReportsToTheTool) {
  morvane::test::TempDir dir;
  morvane::tools::DemoContent::Write(dir.path() / "content");
  uint16_t port;
  {
    engine::ReliableUdp probe;  // a free port for the tool
    ASSERT_TRUE(probe.Open("127.0.0.1", 0, 1));
    port = probe.LocalPort();
  }
  const std::string key = "0x1234abcd";
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const fs::path toolOut = dir.path() / "tool.txt";
  // The tool runs until its standard input ends, which pclose does.
  FILE* tool = popen((std::string(MORVANE_DEBUGTOOL_PATH) + " --listen " + address + " --key " + key + " > '" +
                      toolOut.string() + "' 2>&1")
                         .c_str(),
                     "w");
  ASSERT_NE(tool, nullptr);
  int status = -1;
  const std::string player = RunAndRead(std::string(MORVANE_PLAYER_PATH) + " --content '" +
                                            (dir.path() / "content").string() + "' --run '" +
                                            (dir.path() / "run").string() + "' --timeout 90 --debug-console " +
                                            address + " --debug-key " + key + " 2>&1",
                                        &status);
  const int raw = pclose(tool);
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
  std::stringstream printed;
  printed << std::ifstream(toolOut).rdbuf();
  const std::string out = printed.str();
  EXPECT_EQ(status, 0) << player;
  EXPECT_NE(player.find("Main ran"), std::string::npos) << player;
  EXPECT_NE(out.find("device "), std::string::npos) << out;
  EXPECT_NE(out.find("record lua Main.lua"), std::string::npos) << out;
  EXPECT_EQ(out.find(key), std::string::npos);  // the key is never printed
}

}  // namespace
