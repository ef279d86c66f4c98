// User paths and folders: expanding what the user typed into an absolute
// path, the home folder, and small checks and creations of folders.
#pragma once

#include <optional>
#include <string>

#include "utils/error.hpp"
#include "utils/invoking_user.hpp"

namespace zelvo::utils {

// Trims the text, replaces $NAME and ${NAME} by their environment values
// (unset names become empty), turns a lone "~" or a leading "~/" ("~\") into
// the home folder, then cleans the path and makes it absolute against the
// current folder. A blank text fails with "caminho é obrigatório".
Result<std::string> ExpandPath(const std::string& path);

// The current folder; fails with "não foi possível ler a pasta atual: ...".
Result<std::string> WorkingDir();

// The home folder rule: under sudo (`invoking` is the account that ran it)
// that account's home from the user database, since sudo sets HOME to
// root's; otherwise `home_variable` ($HOME), else the home folder of the
// process's account.
Result<std::string> ChooseHomeDir(const std::optional<UserAccount>& invoking, const std::string& home_variable);

// ChooseHomeDir for the process's own environment. Only the expansion of a
// typed "~" still reads it; a command resolves its home from the
// environment it read at start (edges::HomeFolder).
Result<std::string> HomeDir();

// The path, cleaned and made absolute against the current folder.
Result<std::string> AbsolutePath(const std::string& path);

// Whether the path (links followed) is a folder / can be examined at all.
bool IsDir(const std::string& path);
bool PathExists(const std::string& path);

// Creates the folder and every missing parent (0755 before the umask).
Result<void> EnsureDir(const std::string& path);
// Creates the parent folders of the path.
Result<void> EnsureParent(const std::string& path);

// Succeeds when a new file can be created in the folder: creates and removes
// a probe file ".zelvo-write-check-<random>". A path that is not a folder
// fails with "caminho não é um diretório".
Result<void> IsWritableDir(const std::string& path);

}  // namespace zelvo::utils
