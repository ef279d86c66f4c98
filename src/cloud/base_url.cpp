#include "cloud/base_url.hpp"

#include <cstdlib>
#include <memory>

#include <curl/curl.h>

#include "cloud/text.hpp"

#ifndef ZELVO_DEFAULT_CLOUD_API_URL
#define ZELVO_DEFAULT_CLOUD_API_URL "https://api.zelvo.dev"
#endif

namespace zelvo::cloud {
namespace {

constexpr std::string_view kAPIPath = "/api/v1";

std::string WithoutTrailingSlashes(std::string text) {
  while (text.ends_with('/')) text.pop_back();
  return text;
}

struct URLHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleDeleter>;

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// The part as text, empty when absent.
std::string Part(CURLU* url, CURLUPart part) {
  CurlText value;
  if (curl_url_get(url, part, &value.text, 0) != CURLUE_OK || value.text == nullptr) return "";
  return value.text;
}

}  // namespace

std::string DefaultBaseURL() { return NormalizeBaseURL(ZELVO_DEFAULT_CLOUD_API_URL); }

std::string NormalizeBaseURL(std::string_view raw) {
  std::string text = TrimSpace(raw);
  if (text.empty()) {
    const char* from_environment = std::getenv("ZELVO_CLOUD_API_URL");
    text = TrimSpace(from_environment != nullptr ? from_environment : "");
  }
  if (text.empty()) text = ZELVO_DEFAULT_CLOUD_API_URL;
  if (text.find("://") == std::string::npos) text = "https://" + text;

  URLHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      Part(url.get(), CURLUPART_HOST).empty()) {
    return WithoutTrailingSlashes(text);
  }
  curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  std::string path = WithoutTrailingSlashes(Part(url.get(), CURLUPART_PATH));
  if (path.empty()) path = kAPIPath;
  if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) return WithoutTrailingSlashes(text);
  return WithoutTrailingSlashes(Part(url.get(), CURLUPART_URL));
}

}  // namespace zelvo::cloud
