// Whose home the command works in, read from the command's environment.
// Under sudo the process is root and HOME is root's, but zelvo works for the
// account that ran sudo: its home comes from the user database.
#pragma once

#include <optional>
#include <string>

#include "edges/environment.hpp"
#include "utils/error.hpp"
#include "utils/invoking_user.hpp"

namespace zelvo::edges {

// The account that ran sudo, chosen from this environment's SUDO_USER,
// SUDO_UID and SUDO_GID by the process-wide rule (utils::ChooseInvokingUser);
// nothing when the process is not root or the variables do not add up.
std::optional<utils::UserAccount> InvokingUserIn(const Environment& environment);

// Under sudo the invoking account's home; otherwise HOME, else the home of
// the process's own account (utils::ChooseHomeDir).
Result<std::string> HomeFolder(const Environment& environment);

}  // namespace zelvo::edges
