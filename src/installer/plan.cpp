/*
 * Composes the descriptions a user confirms before an install, as plain values with no side
 * effects. The Node.js plan chooses its command lines by package manager and asks for
 * administrator rights; the npm and AppImage plans do not. Words are joined with spaces and
 * without quoting, since the lines are only shown.
 */
#include "installer/plan.hpp"

namespace zelvo::installer {
namespace {

std::string JoinWords(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return joined;
}

// A plan line as the user would type it, always with "sudo".
std::string SudoLine(const std::string& command, const std::vector<std::string>& args) {
  return "sudo " + command + " " + JoinWords(args);
}

}  // namespace

InstallPlan NodePlan(const std::string& command, const std::string& method) {
  InstallPlan plan{"Node.js", method, {}, true, {}};
  // apt-get installs from its local package index, so a refresh comes first; the other managers
  // get a single line.
  if (command == "apt-get") {
    plan.commands = {"sudo apt-get update", "sudo apt-get install -y nodejs npm"};
  } else if (command == "pacman") {
    plan.commands = {SudoLine(command, {"-S", "--noconfirm", "nodejs", "npm"})};
  } else {
    // Any other name lands here, not just dnf and yum: "dnf" gives "sudo dnf install -y nodejs
    // npm".
    plan.commands = {SudoLine(command, {"install", "-y", "nodejs", "npm"})};
  }
  return plan;
}

InstallPlan ClaudePlan(const std::string& npm) {
  return {"Claude Code", "npm global", {npm + " install -g " + kClaudePackage}, false,
          {"Instala o pacote oficial do Claude Code via npm."}};
}

InstallPlan CodexPlan(const std::string& npm) {
  return {"Codex CLI", "npm global", {npm + " install -g " + kCodexPackage}, false,
          {"Instala o pacote oficial do Codex CLI via npm."}};
}

InstallPlan MCPPlan(const std::string& npm, const std::vector<std::string>& packages) {
  // One command covers the whole list; EnsureMCP passes only the packages that npm did not report
  // as installed.
  return {"MCPs Zelvo", "npm global", {npm + " install -g " + JoinWords(packages)}, false,
          {"Instala os servidores MCP Filesystem/Memory selecionados para uso local."}};
}

InstallPlan ObsidianPlan(const std::string& url, const std::string& app_image) {
  return {"Obsidian", "AppImage oficial", {"download " + url, "chmod +x " + app_image}, false,
          {"Instala o AppImage em ~/.local/bin. Garanta que esse diretório esteja no PATH."}};
}

}  // namespace zelvo::installer
