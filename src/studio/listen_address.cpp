#include "studio/listen_address.hpp"

namespace zelvo::studio {
namespace {

Error NotLoopback(const std::string& address) {
  return Errorf(
      "o bridge do Zelvo Studio não tem login e só escuta em loopback (127.0.0.1, [::1] ou localhost): {} não é "
      "aceito",
      address);
}

}  // namespace

Result<ListenAddress> ParseLoopbackAddress(const std::string& address) {
  const ListenAddress parsed = ZELVO_TRY(http::SplitListenAddress(address));
  // A name other than localhost, an empty host (every interface) or any
  // address outside loopback gets the same refusal.
  if (!http::IsLoopbackIP(parsed.ip)) return Fail(NotLoopback(address));
  return parsed;
}

}  // namespace zelvo::studio
