/*
 * Builds chains of wrapped errors and searches them by kind.
 */
#include "utils/error.hpp"

namespace zelvo {

Error Error::Wrapped(std::string_view format) const {
  std::string text(format);
  // Only the first "%w" is replaced; a format without one hides the cause's text but still keeps
  // the cause.
  if (auto at = text.find("%w"); at != std::string::npos) {
    text.replace(at, 2, message_);
  }
  Error wrapped(std::move(text));
  wrapped.cause_ = std::make_shared<const Error>(*this);
  return wrapped;
}

bool Is(const Error& error, const Error& sentinel) {
  // Plain errors have an empty kind too, so a kindless sentinel would match them.
  if (sentinel.kind().empty()) return false;
  for (const Error* e = &error; e != nullptr; e = e->cause()) {
    if (e->kind() == sentinel.kind()) return true;
  }
  return false;
}

}  // namespace zelvo
