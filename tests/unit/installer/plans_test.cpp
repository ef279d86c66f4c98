/*
 * Checks the decisions an installation makes before anything runs, using tables of inputs and
 * expected results. One table fixes what each plan shows the user, another how a confirmer and two
 * flags allow or refuse a plan, and a third how a command is run with or without root. No process
 * is started: the installers get an empty runner, and the elevation function only returns the
 * command it would use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/elevation.hpp"
#include "installer/installer.hpp"
#include "installer/plan.hpp"

namespace zelvo::installer {
namespace {

// Pairs a plan made by the code with one written out by hand. The hand-written fields are, in
// order, the tool, the installation method, the commands, whether elevated rights are needed, and
// the notes.
struct PlanCase {
  const char* label;
  InstallPlan actual;
  InstallPlan expected;
};

// Commands and notes are text the user reads before agreeing, so they are compared word for word.
// The apt plan is the only one with two sudo commands, because it refreshes the package lists
// first. The npm and AppImage plans need no elevation.
TEST(InstallPlans, EveryPlanHasItsFixedFields) {
  const std::string mcp_note = "Instala os servidores MCP Filesystem/Memory selecionados para uso local.";
  const std::vector<PlanCase> cases = {
      {"apt", NodePlan("apt-get", "Apt"),
       {"Node.js", "Apt", {"sudo apt-get update", "sudo apt-get install -y nodejs npm"}, true, {}}},
      {"dnf", NodePlan("dnf", "Dnf"), {"Node.js", "Dnf", {"sudo dnf install -y nodejs npm"}, true, {}}},
      {"yum", NodePlan("yum", "Yum"), {"Node.js", "Yum", {"sudo yum install -y nodejs npm"}, true, {}}},
      {"pacman", NodePlan("pacman", "Pacman"),
       {"Node.js", "Pacman", {"sudo pacman -S --noconfirm nodejs npm"}, true, {}}},
      {"claude", ClaudePlan("npm"),
       {"Claude Code", "npm global", {"npm install -g @anthropic-ai/claude-code"}, false,
        {"Instala o pacote oficial do Claude Code via npm."}}},
      {"codex", CodexPlan("npm"),
       {"Codex CLI", "npm global", {"npm install -g @openai/codex"}, false,
        {"Instala o pacote oficial do Codex CLI via npm."}}},
      {"mcp both", MCPPlan("npm", {kFilesystemMCPPackage, kMemoryMCPPackage}),
       {"MCPs Zelvo", "npm global",
        {"npm install -g @modelcontextprotocol/server-filesystem @modelcontextprotocol/server-memory"}, false,
        {mcp_note}}},
      {"mcp memory", MCPPlan("npm", {kMemoryMCPPackage}),
       {"MCPs Zelvo", "npm global", {"npm install -g @modelcontextprotocol/server-memory"}, false, {mcp_note}}},
      {"obsidian", ObsidianPlan("https://example.test/O.AppImage", "/home/ana/.local/bin/obsidian.AppImage"),
       {"Obsidian", "AppImage oficial",
        {"download https://example.test/O.AppImage", "chmod +x /home/ana/.local/bin/obsidian.AppImage"}, false,
        {"Instala o AppImage em ~/.local/bin. Garanta que esse diretório esteja no PATH."}}},
  };
  // Whole plans are compared, so a change in any field that takes part in the equality fails the
  // case named by its label.
  for (const PlanCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
}

// How a confirmer (or its absence) and the two flags decide.
enum class Answer { kNone, kAccept, kDecline, kError };

// Answer kNone means that no confirmer is set at all, which is different from one that says no.
// The error, when present, is the complete message expected.
struct ConfirmCase {
  const char* label;
  Answer answer;
  bool assume_yes;
  bool non_interactive;
  std::optional<std::string> error;  // nullopt: proceeds
};

// A confirmer that is set has the last word in both directions: it can accept in non-interactive
// mode and decline despite assume-yes. Without one, assume-yes is looked at before
// non-interactive, so having both flags on proceeds. With neither flag the plan is refused as
// well, under a message of its own.
TEST(Confirmation, PrecedenceIsConfirmerThenAssumeYesThenNonInteractive) {
  const std::vector<ConfirmCase> cases = {
      {"confirmer accepts", Answer::kAccept, false, false, std::nullopt},
      {"confirmer accepts despite non-interactive", Answer::kAccept, false, true, std::nullopt},
      {"confirmer declines despite --yes", Answer::kDecline, true, false, "instalação cancelada: Codex CLI"},
      {"confirmer declines", Answer::kDecline, false, true, "instalação cancelada: Codex CLI"},
      {"confirmer error unchanged", Answer::kError, true, true, "terminal fechado"},
      {"assume yes", Answer::kNone, true, false, std::nullopt},
      {"assume yes wins over non-interactive", Answer::kNone, true, true, std::nullopt},
      {"non-interactive", Answer::kNone, false, true, "confirmação interativa necessária para instalar Codex CLI"},
      {"nothing configured", Answer::kNone, false, false, "confirmação não configurada para instalar Codex CLI"},
  };
  for (const ConfirmCase& c : cases) {
    std::vector<InstallPlan> asked;
    // The leading false is skip_install, which stays off throughout, and the null leaves the
    // installer without a confirmer until one is set below.
    Options options{false, c.assume_yes, c.non_interactive, nullptr};
    if (c.answer != Answer::kNone) {
      // The list is captured by reference and lives for one pass of the loop, as does the
      // installer that calls this. The answer is copied into the closure.
      options.confirm = [&asked, answer = c.answer](const InstallPlan& plan) -> Result<bool> {
        asked.push_back(plan);
        // This is a failure to ask and not a no, so the expected message is this text itself,
        // without the cancellation wording around it.
        if (answer == Answer::kError) return Fail("terminal fechado");
        return answer == Answer::kAccept;
      };
    }
    Installer installer = NewWithOptions(edges::Runner{}, edges::Environment(), options);
    Result<void> outcome = installer.ConfirmPlan(CodexPlan("npm"));
    if (c.error) {
      ASSERT_FALSE(outcome) << c.label;
      EXPECT_EQ(outcome.error().message(), *c.error) << c.label;
    } else {
      EXPECT_TRUE(outcome) << c.label << ": " << outcome.error().message();
    }
    // The confirmer is asked exactly once and with the same plan, even when assume-yes would have
    // settled the matter without it.
    if (c.answer != Answer::kNone) {
      ASSERT_EQ(asked.size(), 1u) << c.label;
      EXPECT_EQ(asked[0], CodexPlan("npm")) << c.label;
    }
  }
}

// The flags are all true so that one left at a false default would show.
TEST(Installer, NewWithOptionsCopiesTheFlags) {
  Installer installer =
      NewWithOptions(edges::Runner{}, edges::Environment(), {true, true, true, [](const InstallPlan&) -> Result<bool> { return true; }});
  EXPECT_TRUE(installer.skip_install);
  EXPECT_TRUE(installer.assume_yes);
  EXPECT_TRUE(installer.non_interactive);
  EXPECT_TRUE(static_cast<bool>(installer.confirm));
}

// Whether the user is root and whether sudo exists are plain inputs, so the result does not depend
// on the account or machine running the tests.
struct ElevationCase {
  const char* command;
  std::vector<std::string> args;
  bool is_root;
  bool sudo_found;
  std::optional<Invocation> expected;  // nullopt: the permission message
};

// Root runs the command as it is, and the two root rows differ only in sudo_found to show that it
// has no influence there. For another user the command becomes the first argument of sudo: apt-get
// with "update" turns into sudo with "apt-get", "update". Without sudo nothing can be run, and the
// result is an error.
TEST(ElevatedRun, RootRunsDirectlyOthersGoThroughSudo) {
  const std::vector<ElevationCase> cases = {
      {"apt-get", {"update"}, true, true, Invocation{"apt-get", {"update"}}},
      {"apt-get", {"update"}, true, false, Invocation{"apt-get", {"update"}}},
      {"apt-get", {"install", "-y", "nodejs", "npm"}, false, true,
       Invocation{"sudo", {"apt-get", "install", "-y", "nodejs", "npm"}}},
      {"pacman", {"-S", "--noconfirm", "nodejs", "npm"}, false, true,
       Invocation{"sudo", {"pacman", "-S", "--noconfirm", "nodejs", "npm"}}},
      {"apt-get", {"update"}, false, false, std::nullopt},
      {"dnf", {"install"}, false, false, std::nullopt},
      {"yum", {"install"}, false, false, std::nullopt},
      {"pacman", {"-S"}, false, false, std::nullopt},
  };
  for (const ElevationCase& c : cases) {
    auto invocation = ElevatedInvocation(c.command, c.args, c.is_root, c.sudo_found);
    if (c.expected) {
      ASSERT_TRUE(invocation) << c.command;
      EXPECT_EQ(*invocation, *c.expected) << c.command;
    } else {
      ASSERT_FALSE(invocation) << c.command;
      // The message names the command that was refused, so it is put together from the row instead
      // of being one fixed text.
      EXPECT_EQ(invocation.error().message(),
                std::string("permissões elevadas são necessárias para executar ") + c.command +
                    "; rode `sudo zelvo init` ou instale manualmente");
    }
  }
}

}  // namespace
}  // namespace zelvo::installer
