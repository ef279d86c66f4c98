/*
 * Checks the text functions that keep a marked block inside a configuration file the user also
 * edits. The first two tests hand whole file texts to ReplaceNamedManagedBlock, compare the full
 * result and then run it on its own output. The later ones fix the marker ReplaceManagedBlock
 * looks for and the exact text of the Codex blocks. The tests open no file themselves: strings go
 * in and strings come out.
 */
#include <gtest/gtest.h>

#include "mcp/mcp.hpp"

namespace zelvo::mcp {
namespace {

// Ends in one line feed, which the replace must neither drop nor double when text follows the old
// block.
const std::string kBlock = "# m:start\nnovo\n# m:end\n";

struct BlockCase {
  std::string name;
  std::string existing;
  std::string want;
};

// Text without a complete pair of markers loses the white space at both ends and gets the block
// after one blank line, so three line feeds at the end become two. Blank text gives the block
// alone.
TEST(ReplaceNamedManagedBlock, ReplacesInPlaceOrAppends) {
  const BlockCase cases[] = {
      {"empty file", "", kBlock},
      {"blank file", "  \n\n", kBlock},
      {"no block", "model = \"o3\"\n\n\n", "model = \"o3\"\n\n" + kBlock},
      {"no block, no final line feed", "model = \"o3\"", "model = \"o3\"\n\n" + kBlock},
      {"no block, blank lines above the text", "\n \nmodel = \"o3\"\n", "model = \"o3\"\n\n" + kBlock},
      {"block in the middle", "a = 1\n\n# m:start\nvelho\n# m:end\n\n[b]\nc = 2\n",
       "a = 1\n\n# m:start\nnovo\n# m:end\n\n[b]\nc = 2\n"},
      {"white space trimmed at both ends", "\n\n  # m:start\nvelho\n# m:end\n\n\n\n", "# m:start\nnovo\n# m:end\n"},
      {"start without end", "a = 1\n# m:start\nvelho\n", "a = 1\n# m:start\nvelho\n\n" + kBlock},
      {"end before start", "# m:end\na = 1\n", "# m:end\na = 1\n\n" + kBlock},
      {"another marker with the same prefix", "# m-cloud:start\nx\n# m-cloud:end\n",
       "# m-cloud:start\nx\n# m-cloud:end\n\n" + kBlock},
      // A start marker left alone above a complete block: only the complete
      // block is replaced, the user's text between them stays.
      {"orphan start above a block", "# m:start\nmeu texto\n\n# m:start\nvelho\n# m:end\n",
       "# m:start\nmeu texto\n\n# m:start\nnovo\n# m:end\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceNamedManagedBlock(c.existing, kBlock, "m"), c.want) << c.name;
}

// The output of an append is the input of the next run, which must find the new pair. In the third
// input the second run meets the dangling start first, then the appended pair, and may replace
// just the pair.
TEST(ReplaceNamedManagedBlock, RunningTwiceGivesTheSameText) {
  const std::string inputs[] = {"",
                                "a = 1\n",
                                "a = 1\n# m:start\nvelho\n",
                                "# m:end\n",
                                "x\n# m:start\n# m:end\ny\n",
                                // Blank space above a dangling start: the append keeps the
                                // start, and the replace of the next run must not trim more.
                                "\n# m:end\f\r# m:start\t",
                                "\n\n  a = 1\n"};
  for (const auto& input : inputs) {
    std::string once = ReplaceNamedManagedBlock(input, kBlock, "m");
    EXPECT_EQ(ReplaceNamedManagedBlock(once, kBlock, "m"), once) << input;
  }
}

TEST(ReplaceManagedBlock, UsesTheMCPMarker) {
  EXPECT_EQ(ReplaceManagedBlock("# zelvo-ruvek:start\nx\n# zelvo-ruvek:end\n", "# zelvo-ruvek:start\n# zelvo-ruvek:end\n"),
            "# zelvo-ruvek:start\n# zelvo-ruvek:end\n");
}

TEST(CodexBlocks, HoldTheServersTheSetupSwitchesOn) {
  config::Setup setup = config::DefaultSetup("/p");
  // A TOML basic string needs quotes and backslashes escaped, while accented letters go through as
  // they are.
  setup.vault_path = "/v \"aspas\" \\ ção";
  EXPECT_EQ(CodexBlock(setup),
            "# zelvo-ruvek:start\n"
            "[mcp_servers.zelvo_filesystem]\n"
            "command = \"npx\"\n"
            "args = [\"-y\", \"@modelcontextprotocol/server-filesystem\", \"/v \\\"aspas\\\" \\\\ ção\"]\n"
            "startup_timeout_sec = 20\n"
            "tool_timeout_sec = 120\n"
            "\n"
            "[mcp_servers.zelvo_memory]\n"
            "command = \"npx\"\n"
            "args = [\"-y\", \"@modelcontextprotocol/server-memory\"]\n"
            "startup_timeout_sec = 20\n"
            "tool_timeout_sec = 120\n"
            "[mcp_servers.zelvo_memory.env]\n"
            "MEMORY_FILE_PATH = \"/v \\\"aspas\\\" \\\\ ção/AI/Memory/mcp-memory.jsonl\"\n"
            "\n"
            "# zelvo-ruvek:end\n");
  // With both servers off the two markers remain, so a later run still finds the place of the
  // block.
  setup.mcp_filesystem = false;
  setup.mcp_memory = false;
  EXPECT_EQ(CodexBlock(setup), "# zelvo-ruvek:start\n# zelvo-ruvek:end\n");
  EXPECT_EQ(CodexCloudAgentsBlock(),
            "# zelvo-ruvek-cloud-agents:start\n"
            "[mcp_servers.zelvo_cloud_agents]\n"
            "command = \"zelvo\"\n"
            "args = [\"mcp-cloud\", \"serve\"]\n"
            "startup_timeout_sec = 20\n"
            "tool_timeout_sec = 120\n"
            "# zelvo-ruvek-cloud-agents:end\n");
}

}  // namespace
}  // namespace zelvo::mcp
