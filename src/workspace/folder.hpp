// The local folder of a workspace as the user named it.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::workspace {

// The path expanded (ExpandPath); fails with "pasta do Workspace não
// encontrada: %s" when nothing is there and with "caminho do Workspace não é
// uma pasta: %s" when something else than a folder is.
Result<std::string> WorkspaceFolder(const std::string& root);

}  // namespace zelvo::workspace
