/*
 * Builds the Portuguese hint texts of the health report; nothing here runs a command. Backticks
 * mark the part to type, and the command constants from the header are put into the sentences so
 * that a command reads the same in each hint. The project folder is turned into a shell word
 * before it enters its command.
 */
#include "machine/doctor_fixes.hpp"

#include <fmt/format.h>

namespace zelvo::machine::fix {
namespace {

// A path as the shell reads it back: as it is when it holds only safe
// characters, else in single quotes.
std::string ShellWord(const std::string& path) {
  // An empty path takes the quoted branch and comes out as '', so the command still gets one
  // argument.
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
                           std::string::npos) {
    return path;
  }
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string Runtime(const char* package, bool npm_found) {
  if (!npm_found) return kInstallTools;
  return fmt::format("`sudo npm install -g {}` ou {}", package, kInstallTools);
}

std::string Obsidian() {
  return fmt::format("{} ou baixe de https://obsidian.md/download (AppImage em ~/.local/bin/obsidian.AppImage) e rode {}",
                     kInit, kRepair);
}

std::string ProjectNotWritable(const std::string& project_dir) {
  return fmt::format("`sudo chown -R \"$USER\": {}`", ShellWord(project_dir));
}

std::string NoPackageManager() { return "instale o Node.js de https://nodejs.org/pt/download"; }

std::string VaultNotConfigured() { return fmt::format("`zelvo repair --vault <pasta do Vault>` ou {}", kInit); }

std::string DamagedProjectFile() { return fmt::format("corrija o arquivo indicado ou rode {}", kInit); }

}  // namespace zelvo::machine::fix
