// The composite account operations the commands and the studio bridge call:
// log in or register and store the session, and report the stored login.
#pragma once

#include <string_view>

#include "cloud/access.hpp"
#include "cloud/account_status.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud {

// Logs in against `base_url` (empty: environment or default), stores the
// session and confirms it with the current-user query. Tokens refreshed by
// that query are stored too.
Result<AccountStatus> LoginAndSave(const Context& ctx, const Access& access, std::string_view base_url,
                                   std::string_view email, std::string_view password);
Result<AccountStatus> RegisterAndSave(const Context& ctx, const Access& access, std::string_view base_url,
                                      std::string_view name, std::string_view email, std::string_view password);

// The stored login as the service sees it. Without a session: not
// authenticated, no error. A service that is down or refuses the tokens is
// reported in Message, not as an error. `base_url`, when not blank, replaces
// the stored session's address.
Result<AccountStatus> LocalStatus(const Context& ctx, const Access& access, std::string_view base_url);

}  // namespace zelvo::cloud
