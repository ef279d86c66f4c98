/*
 * Helpers for HTTP messages: header lookup and replacement, setting a body together with its type,
 * and extracting the percent-decoded path from a request target.
 */
#include "http/http_exchange.hpp"

#include <strings.h>

namespace zelvo::http {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 cannot be a digit's value, so DecodedPath can tell a bad digit from 0.
  return -1;
}

}  // namespace

std::string Request::Header(const std::string& lower_name) const {
  // The name is looked up as passed, without folding its case here. An absent header and an empty
  // one both give "".
  auto found = headers.find(lower_name);
  return found == headers.end() ? "" : found->second;
}

void Response::SetHeader(const std::string& name, std::string value) {
  for (auto& [existing, old] : headers) {
    // Names match whatever their case, so setting "content-type" after "Content-Type" replaces the
    // value and keeps the first spelling and position.
    if (::strcasecmp(existing.c_str(), name.c_str()) == 0) {
      old = std::move(value);
      return;
    }
  }
  headers.emplace_back(name, std::move(value));
}

void Response::SetContent(std::string content, std::string type) {
  body = std::move(content);
  SetHeader("Content-Type", std::move(type));
}

std::string DecodedPath(std::string_view target) {
  // Without a '?', find gives npos and substr keeps the whole target.
  const std::string_view path = target.substr(0, target.find('?'));
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside the path: "%41" becomes "A", while "%4" and "%zz" are kept
    // literally.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = HexValue(path[i + 1]);
      const int low = HexValue(path[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        // Skips the digits just used, so decoding happens once: "%2541" becomes "%41", not "A".
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

}  // namespace zelvo::http
