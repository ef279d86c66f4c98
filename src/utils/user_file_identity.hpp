// Writing as the user zelvo works for. Under sudo every file and folder that
// zelvo creates or replaces in the user's home, the vault or the project is
// made with that user's file-system identity, so new files are theirs and
// the kernel itself refuses what they could not do; programs zelvo starts
// (apt, npm -g) still run as root.
#pragma once

#include "utils/error.hpp"

namespace zelvo::utils {

// While alive, this thread's file-system user, group and groups are those of
// the invoking user (see InvokingUser); without sudo it changes nothing.
// Guards nest: only the outermost one switches and switches back. A write
// helper takes one and checks `status()` before touching the disk.
class AsInvokingUser {
 public:
  AsInvokingUser();
  ~AsInvokingUser();
  AsInvokingUser(const AsInvokingUser&) = delete;
  AsInvokingUser& operator=(const AsInvokingUser&) = delete;

  // Fails when the identity could not be taken: nothing may be written then.
  Result<void> status() const { return status_; }

 private:
  bool switched_ = false;
  Result<void> status_;
};

}  // namespace zelvo::utils
