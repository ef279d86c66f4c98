/*
 * Works out which account stands behind a root process started through sudo, and reads accounts
 * from the system's user database. InvokingUser gathers the effective uid, the sudo variables and
 * the database entry, then hands them to ChooseInvokingUser, which only compares what it is given.
 * Supplementary groups are filled in last, once the account has been accepted. The answer stays in
 * a function-local static, so later changes to the environment or the effective uid do not alter
 * it.
 */
#include "utils/invoking_user.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::utils {
namespace {

// The whole trimmed text must be decimal digits: "1000" passes, while "", "12x", "+5" and "-1"
// give nothing.
template <class Id>
std::optional<Id> ParseId(std::string_view text) {
  text = TrimSpace(text);
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Where unsigned long is wider than the id, 4294967296 would narrow to 0, root's id, so a value
  // the cast changes is refused.
  if (value != static_cast<Id>(value)) return std::nullopt;
  return static_cast<Id>(value);
}

std::vector<gid_t> GroupsOf(const std::string& name, gid_t primary) {
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When the array is too small, the call fails and leaves the needed number in count: for 40
  // groups the array grows from 32 to 41 slots. The extra slot makes it grow even if count comes
  // back unchanged.
  while (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count) + 1);
    count = static_cast<int>(groups.size());
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

// The groups are left out: listing them loads the name service's modules
// (a few milliseconds), and only the invoking user, who gets them once,
// needs them.
std::optional<UserAccount> FromEntry(const passwd* found) {
  if (found == nullptr) return std::nullopt;
  // Copied into strings because the entry's pointers lead into the caller's buffer, which is gone
  // once the lookup returns.
  return UserAccount{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : "", found->pw_uid,
                     found->pw_gid, {}};
}

}  // namespace

std::optional<UserAccount> ChooseInvokingUser(uid_t effective_uid, std::string_view sudo_user,
                                              std::string_view sudo_uid, std::string_view sudo_gid,
                                              std::optional<UserAccount> account) {
  if (effective_uid != 0 || IsBlank(sudo_user) || !account) return std::nullopt;
  auto uid = ParseId<uid_t>(sudo_uid);
  auto gid = ParseId<gid_t>(sudo_gid);
  if (!uid || !gid || *uid == 0 || account->uid != *uid || account->name != TrimSpace(sudo_user)) {
    return std::nullopt;
  }
  // A group that differs from the database's does not refuse the account; it simply replaces it.
  account->gid = *gid;
  return account;
}

std::optional<UserAccount> LookupAccount(const std::string& name) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // An unknown name is not an error here: the call returns 0 with found null, and FromEntry turns
  // that into nothing.
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
  return FromEntry(found);
}

std::optional<UserAccount> LookupAccount(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
  return FromEntry(found);
}

const std::optional<UserAccount>& InvokingUser() {
  static const std::optional<UserAccount> user = [] {
    const std::string name = TrimmedEnvironment("SUDO_USER");
    // Tested first so that a process not run as root never reaches the database lookup below.
    if (::geteuid() != 0 || name.empty()) return std::optional<UserAccount>();
    std::optional<UserAccount> chosen = ChooseInvokingUser(::geteuid(), name, EnvironmentText("SUDO_UID"),
                                                           EnvironmentText("SUDO_GID"), LookupAccount(name));
    // The groups follow the group sudo saw, not only the database's primary one.
    if (chosen) chosen->groups = GroupsOf(chosen->name, chosen->gid);
    return chosen;
  }();
  return user;
}

}  // namespace zelvo::utils
