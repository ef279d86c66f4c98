// CleanPath and JoinPath: a clean path has no empty, "." or (when absolute)
// ".." element, cleaning is idempotent, and an element joined below a root
// after cleaning it as an absolute path never climbs out of that root.
#include <string>

#include "fuzz_input.hpp"
#include "utils/clean_path.hpp"

namespace {

using zelvo::fuzz::Require;

void CheckClean(const std::string& cleaned) {
  Require(!cleaned.empty(), "a clean path is never empty", cleaned);
  Require(zelvo::utils::CleanPath(cleaned) == cleaned, "cleaning is idempotent", cleaned);
  Require(cleaned == "/" || !cleaned.ends_with('/'), "no trailing separator", cleaned);
  Require(cleaned.find("//") == std::string::npos, "no empty element", cleaned);
  const std::string wrapped = "/" + cleaned + "/";
  Require(cleaned == "." || wrapped.find("/./") == std::string::npos, "no \".\" element", cleaned);
  if (cleaned.starts_with('/')) Require(wrapped.find("/../") == std::string::npos, "an absolute path never climbs", cleaned);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = zelvo::fuzz::SplitInput(zelvo::fuzz::AsText(data, size), 2);
  const std::string path(parts[0]);
  CheckClean(zelvo::utils::CleanPath(path));

  // The containment idiom: clean the untrusted part as if it were absolute,
  // then join it below the root.
  const std::string root = zelvo::utils::CleanPath("/" + std::string(parts[1]));
  const std::string contained = zelvo::utils::CleanPath("/" + path);
  const std::string joined = zelvo::utils::JoinPath(root, contained);
  CheckClean(joined);
  Require(joined == root || joined.starts_with(root == "/" ? root : root + "/"), "a cleaned path never leaves its root",
          root + " + " + path + " -> " + joined);
  return 0;
}
