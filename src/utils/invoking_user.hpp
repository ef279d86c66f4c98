// Who zelvo works for. Run through sudo, the process is root but what belongs
// to a user (the home folder, the runtimes' folders, the vault, the project's
// .zelvo/) belongs to the account that ran sudo: sudo resets HOME to /root
// and leaves SUDO_USER, SUDO_UID and SUDO_GID behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zelvo::utils {

// An account of the system's user database.
struct UserAccount {
  std::string name;
  std::string home;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups, the primary one included
};

// The account that ran sudo, when the effective user is root, SUDO_USER names
// a non-root account, SUDO_UID and SUDO_GID are numbers and the database
// agrees with SUDO_UID; nothing otherwise (a normal user, a real root login,
// or a sudo environment that does not add up). `account` is what the
// database has for SUDO_USER. The group is SUDO_GID, the one sudo saw.
std::optional<UserAccount> ChooseInvokingUser(uid_t effective_uid, std::string_view sudo_user,
                                              std::string_view sudo_uid, std::string_view sudo_gid,
                                              std::optional<UserAccount> account);

// ChooseInvokingUser for this process, looked up once.
const std::optional<UserAccount>& InvokingUser();

// The database's entry for a name or an id, without its groups; nothing when
// unknown.
std::optional<UserAccount> LookupAccount(const std::string& name);
std::optional<UserAccount> LookupAccount(uid_t uid);

}  // namespace zelvo::utils
