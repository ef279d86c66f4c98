// libcurl, loaded at run time on the first HTTP use.
//
// Linking libcurl made every zelvo command pay for it at start-up: the
// dynamic loader brings in some thirty shared libraries behind it (GSSAPI,
// LDAP, SSH, HTTP/2, ...) before main, about 12 ms even for `zelvo --help`
// or `zelvo doctor`, which never open a connection. Only the cloud client and
// the installer's downloads speak HTTP, so they reach libcurl through here
// and the other commands never load it.
//
// <curl/curl.h> is included for its types and constants only; every call
// goes through the function pointers of CurlLibrary.
#pragma once

#include <curl/curl.h>

#include "utils/error.hpp"

namespace zelvo::utils {

// The libcurl functions zelvo calls, with the types of the curl headers.
// easy_setopt and easy_getinfo are C variadic functions: pass exactly the
// types libcurl documents for each option (long, curl_off_t, pointers).
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;  // already called by Curl()
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
};

// The shared library the system's libcurl package installs.
inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// libcurl loaded from kCurlLibraryFile and globally initialised, once per
// process and safely from any thread; later calls return the same library,
// or the same error. A missing library is an error telling which package to
// install, never a crash.
Result<const CurlLibrary*> Curl();

// Loads `file` (a name the dynamic loader looks up, or a path) and resolves
// every function of CurlLibrary, without initialising it. The library stays
// loaded for the rest of the process. Curl() is the way in; this is the step
// under it, apart so its failures can be checked.
Result<CurlLibrary> LoadCurlLibrary(const char* file);

}  // namespace zelvo::utils
