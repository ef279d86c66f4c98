/*
 * Serialises an account status to JSON in a fixed key order, leaving out the message and session
 * path when they are empty.
 */
#include "cloud/account_status.hpp"

namespace zelvo::cloud {

void to_json(utils::OrderedJson& json, const AccountStatus& status) {
  json = utils::OrderedJson{{"authenticated", status.authenticated}, {"base_url", status.base_url}, {"user", status.user}};
  if (!status.message.empty()) json["message"] = status.message;
  if (!status.session_path.empty()) json["session_path"] = status.session_path;
}

}  // namespace zelvo::cloud
