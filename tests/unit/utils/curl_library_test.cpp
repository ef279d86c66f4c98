/*
 * Tests the table of libcurl functions that is loaded at run time. Curl() hands out one shared
 * table, also when several threads ask for it at once, while LoadCurlLibrary loads a named file
 * and returns either a table or an error that tells the user what to install. The first test makes
 * real calls through the pointers, since a pointer that is merely set could still have the wrong
 * signature.
 */
#include "utils/curl_library.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zelvo::utils {
namespace {

using ::testing::HasSubstr;

TEST(CurlLibrary, LoadsOnceAndEveryFunctionWorks) {
  auto first = Curl();
  ASSERT_TRUE(first.has_value()) << first.error().message();
  auto again = Curl();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*first, *again);
  // The first star unwraps the result, the second follows the pointer to the shared table.
  const CurlLibrary& curl = **first;

  // URL functions.
  CURLU* url = curl.url();
  ASSERT_NE(url, nullptr);
  ASSERT_EQ(curl.url_set(url, CURLUPART_URL, "https://api.zelvo.dev:8443/a/b?q=1", 0), CURLUE_OK);
  char* host = nullptr;
  ASSERT_EQ(curl.url_get(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "api.zelvo.dev");
  // libcurl allocated this string, so it goes back through libcurl's own free function.
  curl.free(host);
  curl.url_cleanup(url);

  // Easy handle, the variadic setopt/getinfo and header lists, on a transfer
  // that cannot reach anything (an unsupported scheme fails before any I/O).
  CURL* handle = curl.easy_init();
  ASSERT_NE(handle, nullptr);
  curl_slist* headers = curl.slist_append(nullptr, "Accept: application/json");
  ASSERT_NE(headers, nullptr);
  // libcurl keeps the pointer and does not copy the list, so the headers must stay alive until the
  // transfer is over.
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers), CURLE_OK);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_URL, "nada://lugar"), CURLE_OK);
  // The option is read as a variadic long; a plain int here would be undefined behaviour.
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_TIMEOUT_MS, 2000L), CURLE_OK);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"), CURLE_OK);
  const CURLcode code = curl.easy_perform(handle);
  EXPECT_EQ(code, CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_THAT(std::string(curl.easy_strerror(code)), ::testing::Not(::testing::IsEmpty()));
  // Starts at -1 so that the zero below shows that getinfo wrote it.
  long status = -1;
  EXPECT_EQ(curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(status, 0);
  curl.slist_free_all(headers);
  curl.easy_cleanup(handle);
}

TEST(CurlLibrary, ThreadsRacingForTheFirstUseShareOneLibrary) {
  // Sized before the threads start and written one slot per thread, so no lock is needed. A failed
  // load leaves its slot null.
  std::vector<const CurlLibrary*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      auto curl = Curl();
      if (curl) seen[i] = *curl;
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (const CurlLibrary* curl : seen) EXPECT_EQ(curl, seen[0]);
}

TEST(CurlLibrary, LoadingTheSystemLibraryResolvesEveryFunction) {
  auto curl = LoadCurlLibrary(kCurlLibraryFile);
  ASSERT_TRUE(curl.has_value()) << curl.error().message();
  EXPECT_NE(curl->global_init, nullptr);
  EXPECT_NE(curl->easy_setopt, nullptr);
  EXPECT_NE(curl->url_set, nullptr);
}

struct BadLibraryCase {
  std::string name;
  std::string file;
  std::string expected;
  // GoogleTest calls this to print a parameter, which keeps failure output to the case's name.
  friend void PrintTo(const BadLibraryCase& c, std::ostream* out) { *out << c.name; }
};

class CurlLibraryFailure : public ::testing::TestWithParam<BadLibraryCase> {};

TEST_P(CurlLibraryFailure, IsAClearErrorNotACrash) {
  auto curl = LoadCurlLibrary(GetParam().file.c_str());
  ASSERT_FALSE(curl.has_value());
  EXPECT_EQ(curl.error().message(), GetParam().expected);
}

// A missing file and a file that is no library give the same message. libm does load, so the error
// comes later, at the first function looked up, and names it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlLibraryFailure,
    ::testing::Values(
        BadLibraryCase{"Missing", "libcurl-que-nao-existe.so.4", "libcurl não encontrada: instale o pacote libcurl4"},
        BadLibraryCase{"NotALibrary", std::string(ZELVO_TEST_SOURCE_DIR) + "/CMakeLists.txt",
                       "libcurl não encontrada: instale o pacote libcurl4"},
        // A real shared library that is not libcurl.
        BadLibraryCase{"WithoutCurlFunctions", "libm.so.6",
                       "libcurl incompatível em libm.so.6: falta a função curl_global_init; instale o pacote "
                       "libcurl4"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelvo::utils
