/*
 * Turns a configured address into the base that request paths are appended to. NormalizeBaseURL
 * takes the first source that is not blank, adds a scheme if needed, then lets libcurl split the
 * URL, drop its query and fragment and put it together again. When libcurl is missing or cannot
 * parse the text, the text itself is used without trailing slashes, so callers get no error from
 * here.
 */
#include "cloud/base_url.hpp"

#include <cstdlib>
#include <memory>

#include "cloud/text.hpp"
#include "utils/curl_library.hpp"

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

using utils::CurlLibrary;

struct URLHandleDeleter {
  const CurlLibrary* curl;
  void operator()(CURLU* handle) const { curl->url_cleanup(handle); }
};
using URLHandle = std::unique_ptr<CURLU, URLHandleDeleter>;

// Owns the string that libcurl allocates for one URL part. Part copies it into a std::string
// before the destructor releases it, on the early return as well.
struct CurlText {
  const CurlLibrary& curl;
  char* text = nullptr;
  ~CurlText() { curl.free(text); }
};

// The part as text, empty when absent.
std::string Part(const CurlLibrary& curl, CURLU* url, CURLUPart part) {
  CurlText value{curl};
  if (curl.url_get(url, part, &value.text, 0) != CURLUE_OK || value.text == nullptr) return "";
  return value.text;
}

}  // namespace

// The build's address alone: ZELVO_CLOUD_API_URL does not change it.
std::string DefaultBaseURL() { return NormalizeBaseURL(ZELVO_DEFAULT_CLOUD_API_URL, edges::Environment()); }

std::string NormalizeBaseURL(std::string_view raw, const edges::Environment& environment) {
  std::string text = TrimSpace(raw);
  if (text.empty()) text = environment.Trimmed("ZELVO_CLOUD_API_URL");
  if (text.empty()) text = ZELVO_DEFAULT_CLOUD_API_URL;
  if (text.find("://") == std::string::npos) text = "https://" + text;

  // Without libcurl the text is kept as it is; every request to it then
  // fails with the error that names the missing library.
  auto loaded = utils::Curl();
  if (!loaded) return WithoutTrailingSlashes(text);
  const CurlLibrary& curl = **loaded;

  URLHandle url(curl.url(), URLHandleDeleter{&curl});
  if (!url || curl.url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      Part(curl, url.get(), CURLUPART_HOST).empty()) {
    return WithoutTrailingSlashes(text);
  }
  curl.url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  curl.url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  std::string path = WithoutTrailingSlashes(Part(curl, url.get(), CURLUPART_PATH));
  if (path.empty()) path = kAPIPath;
  if (curl.url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) return WithoutTrailingSlashes(text);
  return WithoutTrailingSlashes(Part(curl, url.get(), CURLUPART_URL));
}

}  // namespace zelvo::cloud
