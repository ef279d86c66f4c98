// The one error type of zelvo: failures are values.
//
// An Error carries the text the user sees, an optional sentinel kind
// (compared by identity through any number of wrappings), an optional typed
// payload (for example the HTTP status of an API error) and an optional cause.
#pragma once

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace zelvo {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, std::string kind = {})
      : message_(std::move(message)), kind_(std::move(kind)) {}

  const std::string& message() const { return message_; }
  const std::string& kind() const { return kind_; }
  const Error* cause() const { return cause_.get(); }
  const std::any& payload() const { return payload_; }

  // A copy of this error that carries a typed payload.
  template <class T>
  Error WithPayload(T value) const {
    Error copy = *this;
    copy.payload_ = std::move(value);
    return copy;
  }

  // A new error whose text is `format` with "%w" replaced by this error's
  // text; the new error keeps this one as its cause.
  Error Wrapped(std::string_view format) const;

 private:
  std::string message_;
  std::string kind_;
  std::any payload_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;

// `return Fail("texto");` or `return Fail(err);` from a function returning Result.
inline std::unexpected<Error> Fail(Error error) { return std::unexpected<Error>(std::move(error)); }
inline std::unexpected<Error> Fail(std::string message) { return Fail(Error(std::move(message))); }

// An error whose text is formatted with fmt.
template <class... Args>
Error Errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error(fmt::format(format, std::forward<Args>(args)...));
}

// Wrap(cause, "prefixo: %w"): the text reads as the format says, the cause
// stays recognisable to Is and PayloadOf.
inline Error Wrap(const Error& cause, std::string_view format) { return cause.Wrapped(format); }

// A sentinel: an error compared by kind. Define each one once, as
//   inline const Error ErrSkipped = Sentinel("skipped", "operação ignorada");
inline Error Sentinel(std::string kind, std::string message) {
  return Error(std::move(message), std::move(kind));
}

// True when `error` or any error it wraps is the sentinel.
bool Is(const Error& error, const Error& sentinel);

// The first payload of type T found in `error` or the errors it wraps.
template <class T>
const T* PayloadOf(const Error& error) {
  for (const Error* e = &error; e != nullptr; e = e->cause()) {
    if (const T* value = std::any_cast<T>(&e->payload())) return value;
  }
  return nullptr;
}

}  // namespace zelvo

// Propagates a failed Result to the caller and yields the value otherwise:
//   auto text = ZELVO_TRY(ReadText(path));
//   ZELVO_TRY(WriteText(path, text));
#define ZELVO_TRY(expr)                                                         \
  ({                                                                            \
    auto&& zelvo_try_result_ = (expr);                                          \
    if (!zelvo_try_result_) return std::unexpected(std::move(zelvo_try_result_).error()); \
    std::move(zelvo_try_result_).operator*();                                   \
  })
