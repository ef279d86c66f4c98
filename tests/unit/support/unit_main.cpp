// The entry point of unit_tests, the one program that holds every package's
// unit tests (one program to relink after a change, not one per package).
//
// A package still runs alone: "@<folder>" in --gtest_filter (or GTEST_FILTER)
// stands for every test defined in tests/unit/<folder>/, e.g.
//   unit_tests --gtest_filter=@utils
//   unit_tests --gtest_filter=@events:@http-HubTest.*
// ctest lists each folder's tests through the same filter.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The folder below tests/unit/ of a test's source file ("utils", or
// "studio/setup" for a nested one); empty when it lies elsewhere.
std::string TestFolder(std::string_view file) {
  constexpr std::string_view kRoot = "tests/unit/";
  const auto root = file.rfind(kRoot);
  const auto name = file.rfind('/');
  if (root == std::string_view::npos || name < root + kRoot.size()) return "";
  return std::string(file.substr(root + kRoot.size(), name - root - kRoot.size()));
}

// The full names ("Suite.Test") of the tests defined in one folder.
std::vector<std::string> TestsOfFolder(std::string_view folder) {
  std::vector<std::string> names;
  const auto& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const auto& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const auto& test = *suite.GetTestInfo(t);
      if (TestFolder(test.file()) == folder) {
        names.push_back(std::string(test.test_suite_name()) + "." + test.name());
      }
    }
  }
  return names;
}

// Replaces each "@<folder>" among the positive patterns of a gtest filter by
// that folder's test names; the negative patterns (after '-') stay as they
// are. False, with a message, for a folder that defines no test: an empty
// expansion would otherwise leave a filter that selects everything.
bool ExpandFolderPatterns(std::string& filter) {
  const auto dash = filter.find('-');
  const std::string positive = filter.substr(0, dash);
  const std::string negative = dash == std::string::npos ? "" : filter.substr(dash);
  std::string expanded;
  bool changed = false;
  std::size_t start = 0;
  while (start <= positive.size()) {
    auto end = positive.find(':', start);
    if (end == std::string::npos) end = positive.size();
    const std::string pattern = positive.substr(start, end - start);
    start = end + 1;
    if (pattern.empty()) continue;
    std::vector<std::string> names{pattern};
    if (pattern.front() == '@') {
      changed = true;
      names = TestsOfFolder(pattern.substr(1));
      if (names.empty()) {
        std::fprintf(stderr, "unit_tests: nenhum teste em tests/unit/%s/\n", pattern.c_str() + 1);
        return false;
      }
    }
    for (const auto& name : names) {
      if (!expanded.empty()) expanded += ':';
      expanded += name;
    }
  }
  if (changed) filter = expanded + negative;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  std::string filter = GTEST_FLAG_GET(filter);
  if (!ExpandFolderPatterns(filter)) return 2;
  GTEST_FLAG_SET(filter, filter);
  return RUN_ALL_TESTS();
}
