// The conflict resolver that init gives its write session: when a managed
// file or folder already exists it asks the user on the init screen what to
// do, can remember one answer for all later conflicts of the same kind, and
// asks for an explicit confirmation before protected knowledge is replaced.
// A run that is not interactive gets the safe answers at once, silently.
#pragma once

#include <string>
#include <vector>

#include "ui/session.hpp"
#include "utils/error.hpp"
#include "write/conflict_resolver.hpp"
#include "write/write_strategy.hpp"

namespace zelvo::cmd {

class TerminalConflictResolver : public write::ConflictResolver {
 public:
  TerminalConflictResolver(bool interactive, std::string project_dir, ui::Session* screen);

  // Not interactive: false. Otherwise a yes/no question that defaults to no.
  Result<bool> ConfirmProtected(const std::string& path) override;
  // Not interactive: "merge". Otherwise the remembered answer, or a question
  // whose default merges.
  Result<write::WriteStrategy> ResolveDir(const std::string& path, bool is_protected) override;
  // Not interactive: "preserve". Otherwise the remembered answer, or a
  // question whose default keeps the file.
  Result<write::WriteStrategy> ResolveFile(const std::string& path, bool is_protected) override;

  bool interactive;
  std::string project_dir;        // paths inside it are shown relative to it
  ui::Session* screen;            // the init screen; may be null
  write::WriteStrategy file_all;  // once set, every later file conflict gets it
  write::WriteStrategy dir_all;   // once set, every later folder conflict gets it

 private:
  std::string DisplayPath(const std::string& path) const;
  Result<std::string> AskSelect(const std::string& title, const std::vector<std::string>& options,
                                const std::string& default_option, const std::vector<std::string>& details);
};

}  // namespace zelvo::cmd
