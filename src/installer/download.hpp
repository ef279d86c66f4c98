// Downloading a file so that a broken download never takes the target's
// place: the body goes to a temporary file beside the target, and only a
// complete body (with the expected SHA-256, when one is known) is renamed
// over the target. On any failure nothing is left behind.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::installer {

struct DownloadCheck {
  // 64 hexadecimal characters, lower case; nothing: not verified.
  std::optional<std::string> sha256;
  // The permissions the finished file gets.
  mode_t mode = 0644;
};

// GETs `url` into `target`, creating the target's folder (0755) first.
Result<void> DownloadFile(const ContextPtr& context, const std::string& url, const std::string& target,
                          const DownloadCheck& check);

}  // namespace zelvo::installer
