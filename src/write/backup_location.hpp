// Where a write session keeps the previous content of what it replaces:
// <project>/.zelvo/backups/<stamp>/<relative part>.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::write {

// The path relative to the project folder when strictly inside it, else
// "external/" followed by the absolute path without its outer "/" and
// without ":" ("root" when nothing is left). Both paths cleaned absolute.
std::string BackupRelativePart(std::string_view project_dir, std::string_view absolute_path);

// <project>/.zelvo/backups
std::string BackupsRoot(std::string_view project_dir);

}  // namespace zelvo::write
