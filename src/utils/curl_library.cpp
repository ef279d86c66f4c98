#include "utils/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace zelvo::utils {
namespace {

// Stores the address of `name` in `slot`; false when the library lacks it.
template <class Function>
bool Resolve(void* handle, const char* name, Function& slot) {
  void* address = ::dlsym(handle, name);
  if (address == nullptr) return false;
  slot = reinterpret_cast<Function>(address);
  return true;
}

// The name of the first function the library lacks, or nullptr.
const char* ResolveAll(void* handle, CurlLibrary& curl) {
#define ZELVO_RESOLVE(member, name) \
  if (!Resolve(handle, name, curl.member)) return name
  ZELVO_RESOLVE(global_init, "curl_global_init");
  ZELVO_RESOLVE(easy_init, "curl_easy_init");
  ZELVO_RESOLVE(easy_setopt, "curl_easy_setopt");
  ZELVO_RESOLVE(easy_perform, "curl_easy_perform");
  ZELVO_RESOLVE(easy_getinfo, "curl_easy_getinfo");
  ZELVO_RESOLVE(easy_cleanup, "curl_easy_cleanup");
  ZELVO_RESOLVE(easy_strerror, "curl_easy_strerror");
  ZELVO_RESOLVE(slist_append, "curl_slist_append");
  ZELVO_RESOLVE(slist_free_all, "curl_slist_free_all");
  ZELVO_RESOLVE(free, "curl_free");
  ZELVO_RESOLVE(url, "curl_url");
  ZELVO_RESOLVE(url_cleanup, "curl_url_cleanup");
  ZELVO_RESOLVE(url_get, "curl_url_get");
  ZELVO_RESOLVE(url_set, "curl_url_set");
#undef ZELVO_RESOLVE
  return nullptr;
}

Result<CurlLibrary> LoadAndInitialise() {
  CurlLibrary curl = ZELVO_TRY(LoadCurlLibrary(kCurlLibraryFile));
  const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) {
    return Fail(Errorf("libcurl não pôde ser iniciada: {}", curl.easy_strerror(code)));
  }
  return curl;
}

}  // namespace

Result<CurlLibrary> LoadCurlLibrary(const char* file) {
  // Local binding: libcurl's symbols stay out of the global namespace.
  void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Fail("libcurl não encontrada: instale o pacote libcurl4");
  CurlLibrary curl;
  if (const char* missing = ResolveAll(handle, curl)) {
    ::dlclose(handle);
    return Fail(Errorf("libcurl incompatível em {}: falta a função {}; instale o pacote libcurl4", file, missing));
  }
  // Never unloaded: libcurl and the TLS library under it keep global state
  // up to the end of the process.
  return curl;
}

Result<const CurlLibrary*> Curl() {
  static std::once_flag once;
  static Result<CurlLibrary> loaded = Fail(Error());
  std::call_once(once, [] { loaded = LoadAndInitialise(); });
  if (!loaded) return Fail(loaded.error());
  return &*loaded;
}

}  // namespace zelvo::utils
