// Inside the project folder and the vault, a symbolic link never steers a
// write: a cloned repository or a shared vault may hold links planted to
// make a privileged zelvo overwrite, create or chmod files anywhere. While a
// folder is confined, every write helper refuses a path whose components
// below that folder include a link (the folder itself may be one: the user
// chose it). Links in the user's own configuration folders (dotfile managers)
// are not confined and keep working.
#pragma once

#include <string>

#include "utils/error.hpp"

namespace zelvo::utils {

// Confines writes below `root` on this thread for the lifetime of the scope.
class ConfineWrites {
 public:
  explicit ConfineWrites(const std::string& root);
  ~ConfineWrites();
  ConfineWrites(const ConfineWrites&) = delete;
  ConfineWrites& operator=(const ConfineWrites&) = delete;
};

// Whether `path` lies strictly below a confined folder of this thread.
bool IsConfined(const std::string& path);

// Fails, naming the link, when a component of `path` below its confined
// folder (the deepest one holding it) is a symbolic link; missing components
// end the check. Succeeds for paths outside every confined folder.
Result<void> RefuseLinks(const std::string& path);

// O_NOFOLLOW for a confined path, else 0: the last step of a write opens the
// file with it, so a link put there after the check still fails.
int NoFollowFlag(const std::string& path);

}  // namespace zelvo::utils
