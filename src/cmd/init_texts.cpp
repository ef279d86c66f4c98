#include "cmd/init_texts.hpp"

namespace zelvo::cmd {
namespace {

constexpr std::size_t kDottedWidth = 24;

// "Name" followed by dots up to the column width (at least one) and a space.
std::string Dotted(const std::string& name, const std::string& value) {
  std::size_t dots = name.size() < kDottedWidth ? kDottedWidth - name.size() : 1;
  return name + std::string(dots, '.') + " " + value;
}

std::string Separator() {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "─";
  return line;
}

}  // namespace

std::string initRuntimeLabel(const config::AgentChoice& choice) {
  if (choice.String() == "codex") return "Codex";
  if (choice.String() == "claude") return "Claude";
  return "Claude + Codex";
}

std::string installedStatus(bool installed) { return installed ? "instalado" : "ausente"; }
std::string okMissing(bool ok) { return ok ? "OK" : "MISSING"; }
std::string yesNo(bool yes) { return yes ? "sim" : "não"; }

std::string valueOrDash(const std::string& value) {
  return value.find_first_not_of(" \t\r\n") == std::string::npos ? "-" : value;
}

std::string selectedStatus(bool selected, const std::string& status) { return selected ? status : "SKIP"; }

std::vector<std::string> preflightDetails(const machine::Info& info) {
  std::vector<std::string> lines = {
      "Diagnóstico inicial:",
      "Sistema operacional..... " + info.OS + "/" + info.Arch,
      "Usuário atual........... " + valueOrDash(info.Username),
      "Permissões elevadas..... " + yesNo(info.IsElevated),
      "sudo disponível......... " + yesNo(info.SudoAvailable),
      "Diretório gravável...... " + yesNo(info.ProjectWritable),
  };
  for (const auto& manager : info.PackageManagers) lines.push_back(Dotted(manager.Name, okMissing(manager.Available)));
  lines.push_back("Node.................... " + okMissing(info.NodeInstalled));
  lines.push_back("Claude.................. " + okMissing(info.ClaudeInstalled));
  lines.push_back("Codex................... " + okMissing(info.CodexInstalled));
  lines.push_back("Obsidian................ " + okMissing(info.ObsidianFound));
  lines.push_back("Filesystem MCP.......... " + okMissing(info.FilesystemMCP));
  lines.push_back("Memory MCP.............. " + okMissing(info.MemoryMCP));
  return lines;
}

std::vector<std::string> securityNotice() {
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
