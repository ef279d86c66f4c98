#include "utils/user_file_identity.hpp"

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "utils/invoking_user.hpp"

namespace zelvo::utils {
namespace {

thread_local int depth = 0;
thread_local std::vector<gid_t> saved_groups;
// The outermost guard's outcome, which the guards inside it share.
thread_local Result<void> outermost_status;

// The raw system call changes the calling thread only; the C library's
// setgroups would change every thread of the process.
int SetThreadGroups(const std::vector<gid_t>& groups) {
  return static_cast<int>(::syscall(SYS_setgroups, groups.size(), groups.data()));
}

std::vector<gid_t> CurrentGroups() {
  int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0) groups.resize(static_cast<std::size_t>(::getgroups(count, groups.data())));
  return groups;
}

// setfsuid and setfsgid answer the previous id whatever happens; asking again
// with an invalid id tells what is in force.
bool FileSystemIdsAre(uid_t uid, gid_t gid) {
  return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == uid &&
         static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == gid;
}

void Restore() {
  ::setfsuid(::geteuid());
  ::setfsgid(::getegid());
  SetThreadGroups(saved_groups);
}

}  // namespace

AsInvokingUser::AsInvokingUser() {
  const auto& user = InvokingUser();
  if (!user) return;
  if (depth++ > 0) {
    status_ = outermost_status;
    return;
  }
  saved_groups = CurrentGroups();
  switched_ = true;
  // Groups and group first: dropping the user id takes away the rights that
  // changing them needs.
  const bool groups_set = SetThreadGroups(user->groups) == 0;
  ::setfsgid(user->gid);
  ::setfsuid(user->uid);
  if (!groups_set || !FileSystemIdsAre(user->uid, user->gid)) {
    status_ = Fail(Errorf("não foi possível assumir a identidade do usuário {} para gravar arquivos", user->name));
  }
  outermost_status = status_;
}

AsInvokingUser::~AsInvokingUser() {
  if (!InvokingUser()) return;
  --depth;
  if (!switched_) return;
  Restore();
  outermost_status = {};
}

}  // namespace zelvo::utils
