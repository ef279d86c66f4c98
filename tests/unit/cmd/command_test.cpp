/*
 * Covers the command layer from two sides: flags parsed and described through Command on top of
 * CLI11, and setups read from a project's config.json. The flag tests bind local variables to a
 * small command tree and look at them after parsing or in the usage text. The file tests share a
 * fixture that points HOME at a temporary folder, writes one file there and rewrites it between
 * loads.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cmd/command.hpp"
#include "cmd/setup_loading.hpp"

namespace zelvo::cmd {
namespace {

struct Parsed {
  bool force = false;
  // Starts as true so that leaving the flag out can be told from passing =false.
  bool mcp = true;
  std::string vault;
};

// Builds a new command tree for each call, so no flag value carries over between expectations. The
// flags write into the local parsed, which therefore has to exist before they are registered and
// outlive app.parse.
Parsed Parse(std::vector<std::string> words) {
  Parsed parsed;
  CLI::App app("", "zelvo");
  Command root(&app, nullptr, "short", "");
  Command& init = root.Add("init", "Inicializa");
  init.BoolFlag("force", 0, parsed.force, "sobrescreve");
  init.BoolFlag("mcp-filesystem", 0, parsed.mcp, "filesystem");
  init.StringFlag("vault", 0, parsed.vault, "vault");
  // CLI11 takes the words of this parse overload from the back of the vector, so they are handed
  // over last to first: {"init", "--force"} becomes {"--force", "init"}.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  app.parse(reversed);
  return parsed;
}

TEST(Command, BooleanFlagsAcceptExplicitValues) {
  EXPECT_TRUE(Parse({"init", "--force"}).force);
  EXPECT_FALSE(Parse({"init", "--force=false"}).force);
  EXPECT_TRUE(Parse({"init", "--force=true"}).force);
  EXPECT_TRUE(Parse({"init"}).mcp);
  EXPECT_FALSE(Parse({"init", "--mcp-filesystem=false"}).mcp);
  EXPECT_EQ(Parse({"init", "--vault", "/v"}).vault, "/v");
  EXPECT_EQ(Parse({"init", "--vault=/w"}).vault, "/w");
}

TEST(Command, UsageListsFlagsWithDefaults) {
  CLI::App app("", "zelvo");
  Command root(&app, nullptr, "short", "long");
  // The starting values of on and text are what the usage text must show as defaults: true stands
  // bare, while the string x is quoted.
  bool on = true;
  std::string text = "x";
  Command& init = root.Add("init", "Inicializa", "", [](const Edges&) { return Result<void>(); });
  init.BoolFlag("mcp-memory", 0, on, "configura memória");
  init.StringFlag("runtime", 'r', text, "runtime");
  std::string usage = init.UsageText();
  EXPECT_NE(usage.find("  zelvo init [flags]"), std::string::npos);
  EXPECT_NE(usage.find("--mcp-memory"), std::string::npos);
  EXPECT_NE(usage.find("configura memória (default true)"), std::string::npos);
  EXPECT_NE(usage.find("-r, --runtime string"), std::string::npos);
  EXPECT_NE(usage.find("(default \"x\")"), std::string::npos);
  EXPECT_NE(root.HelpText().find("long\n\nUsage:"), std::string::npos);
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder, and
    // remove_all clears what an earlier process with the same id may have left.
    home_ = std::filesystem::temp_directory_path() / ("zelvo-cmd-" + std::to_string(getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_ / "proj" / ".zelvo");
    old_home_ = getenv("HOME") ? getenv("HOME") : "";
    // The tests pass paths that begin with ~, which must expand to this folder.
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", old_home_.c_str(), 1);
    std::filesystem::remove_all(home_);
  }
  // The stream is a temporary, so the text is flushed and the file closed when the statement ends,
  // before a load reads it. Opening truncates, so a second call replaces the content.
  void Write(const std::string& text) { std::ofstream(home_ / "proj" / ".zelvo" / "config.json") << text; }
  std::filesystem::path home_;
  std::string old_home_;
};

TEST_F(ConfigFile, ProjectFolderComesFromTheFileOrItsProjectDir) {
  Write(R"({"vault_path": "/v", "orchestrator_name": "Velho"})");
  auto loaded = LoadSetupFromConfigFile("~/proj/.zelvo/config.json");
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->project_dir, (home_ / "proj").string());
  EXPECT_EQ(loaded->setup.vault_path, "/v");
  EXPECT_EQ(loaded->setup.orchestrator_name, "");  // legacy aliases are not read here

  // An explicit project_dir wins over the folder derived from the file's path, which is the one
  // that holds .zelvo.
  Write(R"({"project_dir": "/elsewhere"})");
  EXPECT_EQ(LoadSetupFromConfigFile("~/proj/.zelvo/config.json")->project_dir, "/elsewhere");
}

TEST_F(ConfigFile, BadFilesAreErrors) {
  EXPECT_FALSE(LoadSetupFromConfigFile("~/proj/.zelvo/missing.json"));
  Write("");
  EXPECT_FALSE(LoadSetupFromConfigFile("~/proj/.zelvo/config.json"));
  // This is valid JSON, but the top level must be an object.
  Write("[1, 2]");
  EXPECT_FALSE(LoadSetupFromConfigFile("~/proj/.zelvo/config.json"));
  Write("not json");
  EXPECT_FALSE(LoadSetupFromConfigFile("~/proj/.zelvo/config.json"));
}

TEST_F(ConfigFile, CommandSetupFallsBackToDefaults) {
  Write(R"({"supervisor_name": "S", "mcp_memory": false})");  // no vault: fails validation
  // The rejected file is dropped as a whole: neither S nor mcp_memory false survives. The vault
  // comes from the second argument, with ~ expanded.
  auto setup = LoadSetupForCommand((home_ / "proj").string(), "~/Vault");
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->supervisor_name, "Vael");
  EXPECT_TRUE(setup->mcp_memory);
  EXPECT_EQ(setup->agent.String(), "both");
  EXPECT_EQ(setup->vault_path, (home_ / "Vault").string());
}

}  // namespace
}  // namespace zelvo::cmd
