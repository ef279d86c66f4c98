// Paths the cloud service sends in a pull, made relative by the sync: a
// cleaned path is empty (refused) or relative with no empty, "." or ".."
// element, no backslash and no NUL; cleaning it again keeps it so; and a path the
// sync accepts never lies in zelvo's, git's or Obsidian's own folders.
#include <string>

#include "fuzz_input.hpp"
#include "workspace/sync_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  const std::string_view given = zelvo::fuzz::AsText(data, size);
  const std::string cleaned = zelvo::workspace::CleanRelativePath(given);
  if (cleaned.empty()) return 0;
  const std::string detail = std::string(given) + " -> " + cleaned;
  Require(!cleaned.starts_with('/'), "a cleaned sync path is relative", detail);
  Require(cleaned.find('\\') == std::string::npos && cleaned.find('\0') == std::string::npos,
          "no backslash or NUL in a cleaned sync path", detail);
  const std::string wrapped = "/" + cleaned + "/";
  for (const char* element : {"//", "/./", "/../"}) {
    Require(wrapped.find(element) == std::string::npos, "no empty, \".\" or \"..\" element", detail);
  }
  // Blank space is trimmed around the whole path before the leading
  // slashes go, so a Unicode space after them can go the second time.
  const std::string again = zelvo::workspace::CleanRelativePath(cleaned);
  Require(!again.starts_with('/') && ("/" + again + "/").find("/../") == std::string::npos,
          "a cleaned sync path cleans again to a relative path or is refused", detail);
  if (!zelvo::workspace::OutsideSynchronisedFiles(cleaned)) {
    // Names compare exactly, as the file system does: ".GIT" is another folder.
    const std::string rooted = "/" + cleaned;
    for (const char* folder : {"/.zelvo/", "/.git/", "/.obsidian/"}) {
      Require(rooted.find(folder) == std::string::npos, "an accepted path is outside the ignored folders", detail);
    }
  }
  return 0;
}
