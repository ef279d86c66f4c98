// The runtime's answer (model output) cut into file blocks, and each block's
// path cleaned for the vault: a path that cleans is relative, has no empty,
// "." or ".." element, no backslash and no NUL, so it stays below the target
// folder, and cleaning it again keeps it there.
#include <string>

#include "bootstrap/runtime.hpp"
#include "bootstrap/vault_documents.hpp"
#include "fuzz_input.hpp"

namespace {

using zelvo::fuzz::Require;

void CheckCleanPath(const std::string& given, const std::string& cleaned) {
  const std::string detail = given + " -> " + cleaned;
  Require(!cleaned.empty() && !cleaned.starts_with('/'), "a cleaned vault path is relative", detail);
  Require(cleaned.find('\\') == std::string::npos && cleaned.find('\0') == std::string::npos,
          "no backslash or NUL in a cleaned vault path", detail);
  const std::string wrapped = "/" + cleaned + "/";
  for (const char* element : {"//", "/./", "/../"}) {
    Require(wrapped.find(element) == std::string::npos, "no empty, \".\" or \"..\" element", detail);
  }
  Require(zelvo::bootstrap::IsWithinPath("/vault/Knowledge", "/vault/Knowledge/" + cleaned),
          "a cleaned vault path stays below the target folder", detail);
  // Cleaning trims blank space around the whole path first, so an element
  // with Unicode blank space at the path's ends may read differently the
  // second time: then it is refused or still inside.
  auto again = zelvo::bootstrap::CleanVaultRelPath(cleaned);
  Require(!again || (!again->starts_with('/') && ("/" + *again + "/").find("/../") == std::string::npos),
          "a cleaned vault path cleans again to a path inside or is refused", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view output = zelvo::fuzz::AsText(data, size);
  for (const auto& [path, content] : zelvo::bootstrap::ParseBootstrapFiles(output)) {
    Require(content.size() <= output.size(), "a block's content comes from the answer", path);
    if (auto cleaned = zelvo::bootstrap::CleanVaultRelPath(path)) CheckCleanPath(path, *cleaned);
  }
  return 0;
}
