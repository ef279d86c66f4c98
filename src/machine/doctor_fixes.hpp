// The one command or step that mends each missing row, in the words the
// report shows after "como resolver:".
#pragma once

#include <string>

namespace zelvo::machine::fix {

// Installs Node.js, the wanted runtimes and the MCP packages.
inline constexpr const char* kInstallTools = "`sudo zelvo repair --install-tools`";
// Rewrites the vault template, the runtime files and the MCP entries.
inline constexpr const char* kRepair = "`zelvo repair`";
inline constexpr const char* kInit = "`sudo zelvo init`";

// The npm command for a runtime's package when npm is there; the tool
// install (which brings Node.js and npm first) otherwise.
std::string Runtime(const char* package, bool npm_found);

std::string Obsidian();
std::string ProjectNotWritable(const std::string& project_dir);
// No package manager: Node.js comes from its own site.
std::string NoPackageManager();
// The vault path is blank: repair needs one.
std::string VaultNotConfigured();
// A project file that does not load.
std::string DamagedProjectFile();

}  // namespace zelvo::machine::fix
