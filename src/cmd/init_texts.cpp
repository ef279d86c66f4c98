/*
 * Produces the wording of the init screen as plain strings and line lists, without drawing or
 * printing. The diagnosis turns the machine facts into rows whose values start in one column,
 * using the small status helpers for each value. Callers elsewhere decide where the lines go.
 */
#include "cmd/init_texts.hpp"

namespace zelvo::cmd {
namespace {

// Matches the hand-dotted labels in PreflightDetails, such as "Sistema operacional" with 19
// characters and 5 dots. Change them together or the columns part.
constexpr std::size_t kDottedWidth = 24;

// "Name" followed by dots up to the column width (at least one) and a space.
std::string Dotted(const std::string& name, const std::string& value) {
  // The comparison guards an unsigned subtraction, which would wrap to a huge count for longer
  // names. A 3-byte name gets 21 dots; one of 24 bytes or more gets 1.
  std::size_t dots = name.size() < kDottedWidth ? kDottedWidth - name.size() : 1;
  return name + std::string(dots, '.') + " " + value;
}

std::string Separator() {
  std::string line;
  // The line character takes several bytes in UTF-8, so it is appended as a string, not repeated
  // as a single char.
  for (int i = 0; i < 40; ++i) line += "─";
  return line;
}

}  // namespace

std::string InitRuntimeLabel(const config::AgentChoice& choice) {
  if (choice.String() == "codex") return "Codex";
  if (choice.String() == "claude") return "Claude";
  // The fallback covers "both", the third value AskRuntime can set.
  return "Claude + Codex";
}

std::string InstalledStatus(bool installed) { return installed ? "instalado" : "ausente"; }
std::string OkMissing(bool ok) { return ok ? "OK" : "MISSING"; }
std::string YesNo(bool yes) { return yes ? "sim" : "não"; }

// Only a blank value becomes a dash; other text is returned as it is, with its outer spaces.
std::string ValueOrDash(const std::string& value) {
  return value.find_first_not_of(" \t\r\n") == std::string::npos ? "-" : value;
}

std::string SelectedStatus(bool selected, const std::string& status) { return selected ? status : "SKIP"; }

std::vector<std::string> PreflightDetails(const machine::Info& info) {
  std::vector<std::string> lines = {
      "Diagnóstico inicial:",
      "Sistema operacional..... " + info.os + "/" + info.arch,
      "Usuário atual........... " + ValueOrDash(info.username),
      "Permissões elevadas..... " + YesNo(info.is_elevated),
      "sudo disponível......... " + YesNo(info.sudo_available),
      "Diretório gravável...... " + YesNo(info.project_writable),
  };
  // One row per known package manager, in the order given; an empty list adds none.
  for (const auto& manager : info.package_managers) lines.push_back(Dotted(manager.name, OkMissing(manager.available)));
  lines.push_back("Node.................... " + OkMissing(info.node_installed));
  lines.push_back("Claude.................. " + OkMissing(info.claude_installed));
  lines.push_back("Codex................... " + OkMissing(info.codex_installed));
  lines.push_back("Obsidian................ " + OkMissing(info.obsidian_found));
  lines.push_back("Filesystem MCP.......... " + OkMissing(info.filesystem_mcp));
  lines.push_back("Memory MCP.............. " + OkMissing(info.memory_mcp));
  return lines;
}

std::vector<std::string> SecurityNotice() {
  return {
      Separator(),
      "",
      "ZELVO RUVEK",
      "",
      "Algumas operações podem exigir permissões elevadas:",
      "",
      "- Instalação de Node.js",
      "- Instalação de Claude Code",
      "- Instalação de Codex",
      "- Instalação de MCPs",
      "- Registro em PATH global",
      "- Configuração de diretórios protegidos",
      "",
      "Recomendação:",
      "",
      "Execute o Zelvo com privilégios administrativos para uma instalação completa.",
      "",
      "macOS/Linux:",
      "sudo zelvo init",
      "",
      "Windows:",
      "Executar como Administrador",
      "",
      Separator(),
  };
}

}  // namespace zelvo::cmd
