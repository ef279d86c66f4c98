/*
 * Picks the home from the given environment and the effective user id: HomeFolder asks
 * InvokingUserIn for a sudo account and passes the answer, or nothing, to the shared rule.
 */
#include "edges/home_folder.hpp"

#include <unistd.h>

#include "utils/paths.hpp"

namespace zelvo::edges {

std::optional<utils::UserAccount> InvokingUserIn(const Environment& environment) {
  const std::string name = environment.Trimmed("SUDO_USER");
  // Without root the SUDO variables are ignored and no account is looked up.
  if (::geteuid() != 0 || name.empty()) return std::nullopt;
  return utils::ChooseInvokingUser(::geteuid(), name, environment.Text("SUDO_UID"), environment.Text("SUDO_GID"),
                                   utils::LookupAccount(name));
}

Result<std::string> HomeFolder(const Environment& environment) {
  return utils::ChooseHomeDir(InvokingUserIn(environment), environment.Text("HOME"));
}

}  // namespace zelvo::edges
