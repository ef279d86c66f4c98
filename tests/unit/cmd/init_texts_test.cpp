// The fixed texts of the init screen: the diagnosis lines, the security
// notice and the wording of the status table.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd/init_texts.hpp"
#include "installer/package_manager.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::ElementsAre;

// Appends whole strings because the character takes several bytes, which the std::string
// constructor that repeats a single char cannot express.
std::string Separator() {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "\u2500";
  return line;
}

// One switch turns everything on or off, so a test can expect a full table of good or bad answers.
// The system and architecture stay the same in both cases.
machine::Info MachineWith(bool everything) {
  machine::Info info;
  info.os = "linux";
  info.arch = "amd64";
  info.username = everything ? "ana" : "";
  info.is_elevated = everything;
  info.sudo_available = everything;
  info.project_writable = everything;
  for (const char* name : {"Apt", "Dnf", "Yum", "Pacman", "Snap"}) {
    // Apt alone follows the switch and the other four are unavailable either way, so even the full
    // machine shows both OK and MISSING among its managers.
    info.package_managers.push_back({name, "", everything && std::string(name) == "Apt"});
  }
  info.node_installed = info.claude_installed = info.codex_installed = everything;
  info.obsidian_found = info.filesystem_mcp = info.memory_mcp = everything;
  return info;
}

// A label and its dots fill 24 places, counted in characters and not bytes: "Permissões elevadas"
// has 19 characters and gets 5 dots, although its õ takes two bytes in UTF-8.
TEST(PreflightDetailsTest, EveryLineInOrderWithTheDottedColumn) {
  EXPECT_THAT(PreflightDetails(MachineWith(true)),
              ElementsAre("Diagnóstico inicial:", "Sistema operacional..... linux/amd64",
                          "Usuário atual........... ana", "Permissões elevadas..... sim",
                          "sudo disponível......... sim", "Diretório gravável...... sim", "Apt..................... OK",
                          "Dnf..................... MISSING", "Yum..................... MISSING",
                          "Pacman.................. MISSING", "Snap.................... MISSING",
                          "Node.................... OK", "Claude.................. OK", "Codex................... OK",
                          "Obsidian................ OK", "Filesystem MCP.......... OK", "Memory MCP.............. OK"));
}

TEST(PreflightDetailsTest, NothingAvailableAndNoUserName) {
  auto lines = PreflightDetails(MachineWith(false));
  // The heading, five lines about the machine, five managers and six tools make 17. The size is a
  // fatal check because the lines are indexed next.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[2], "Usuário atual........... -");
  EXPECT_EQ(lines[3], "Permissões elevadas..... não");
  EXPECT_EQ(lines[4], "sudo disponível......... não");
  EXPECT_EQ(lines[5], "Diretório gravável...... não");
  EXPECT_EQ(lines[6], "Apt..................... MISSING");
  // Index 11 is the Node line, the first after the heading, the five machine lines and the five
  // managers.
  for (std::size_t i = 11; i < lines.size(); ++i) EXPECT_TRUE(lines[i].ends_with("... MISSING")) << lines[i];
}

TEST(PreflightDetailsTest, ManagerNamesArePaddedToTwentyFourAtLeastOneDot) {
  machine::Info info = MachineWith(false);
  // The number of dots is 24 less the length of the name, but at least one. The first name has 26
  // characters and still gets one dot; the second has exactly 24, its own two dots included, and
  // ends in three; the empty name gets all 24.
  info.package_managers = {{"Gerenciador-com-nome-longo", "x", true}, {"Exatamente24Caracteres..", "y", false},
                          {"", "z", true}};
  auto lines = PreflightDetails(info);
  EXPECT_EQ(lines[6], "Gerenciador-com-nome-longo. OK");
  EXPECT_EQ(lines[7], "Exatamente24Caracteres... MISSING");
  EXPECT_EQ(lines[8], std::string(24, '.') + " OK");
  // Three managers in place of five take the 17 lines down to 15.
  EXPECT_EQ(lines.size(), 15u) << "one line per manager given";
}

TEST(PreflightDetailsTest, UserNameOfSpacesCountsAsBlank) {
  machine::Info info = MachineWith(true);
  // Spaces and a tab are not empty, so a plain test for an empty string would let them through;
  // they must give the dash as well.
  info.username = "  \t";
  EXPECT_EQ(PreflightDetails(info)[2], "Usuário atual........... -");
}

TEST(SecurityNoticeTest, TwentyFourLinesBetweenTwoSeparators) {
  auto lines = SecurityNotice();
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines.front(), Separator());
  EXPECT_EQ(lines.back(), Separator());
  EXPECT_EQ(Separator().size(), 120u) << "40 characters of 3 bytes";
  // The two separators are checked above, so this list holds the 22 lines between them, blank ones
  // included.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
              ElementsAre("", "ZELVO RUVEK", "", "Algumas operações podem exigir permissões elevadas:", "",
                          "- Instalação de Node.js", "- Instalação de Claude Code", "- Instalação de Codex",
                          "- Instalação de MCPs", "- Registro em PATH global", "- Configuração de diretórios protegidos",
                          "", "Recomendação:", "",
                          "Execute o Zelvo com privilégios administrativos para uma instalação completa.", "",
                          "macOS/Linux:", "sudo zelvo init", "", "Windows:", "Executar como Administrador", ""));
}

// The runtime names match by exact case: "Codex" is not "codex" and falls back to the label of
// both, as the empty choice does. ValueOrDash looks past white space only to decide whether the
// value is blank, so " root " comes back with its spaces. SelectedStatus drops the given word for
// SKIP when the item is not selected.
TEST(StatusWordingTest, SmallWords) {
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {InitRuntimeLabel(config::AgentChoice("codex")), "Codex"},
      {InitRuntimeLabel(config::AgentChoice("claude")), "Claude"},
      {InitRuntimeLabel(config::AgentChoice("both")), "Claude + Codex"},
      {InitRuntimeLabel(config::AgentChoice("")), "Claude + Codex"},
      {InitRuntimeLabel(config::AgentChoice("Codex")), "Claude + Codex"},
      {InstalledStatus(true), "instalado"},
      {InstalledStatus(false), "ausente"},
      {OkMissing(true), "OK"},
      {OkMissing(false), "MISSING"},
      {YesNo(true), "sim"},
      {YesNo(false), "não"},
      {ValueOrDash("root"), "root"},
      {ValueOrDash(" root "), " root "},
      {ValueOrDash(""), "-"},
      {ValueOrDash(" \n"), "-"},
      {SelectedStatus(true, "configurado"), "configurado"},
      {SelectedStatus(false, "configurado"), "SKIP"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace zelvo::cmd
