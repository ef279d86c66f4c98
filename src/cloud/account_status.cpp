#include "cloud/account_status.hpp"

namespace zelvo::cloud {

void to_json(utils::OrderedJson& json, const AccountStatus& status) {
  json = utils::OrderedJson{{"authenticated", status.Authenticated}, {"base_url", status.BaseURL}, {"user", status.User}};
  if (!status.Message.empty()) json["message"] = status.Message;
  if (!status.SessionPath.empty()) json["session_path"] = status.SessionPath;
}

}  // namespace zelvo::cloud
