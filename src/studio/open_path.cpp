/*
 * Turns a path received from the app into an existing path that may be opened. With the base
 * "vault" the path must lie in the vault, tested first on its text and again with links resolved;
 * with any other base it only has to exist.
 */
#include "studio/open_path.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "studio/received_path.hpp"
#include "studio/setup/studio_setup.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio {
namespace {

const char* kPermissionDenied = "permission denied";

// `shown` names the path in errors as the caller wrote it, never expanded.
Result<std::string> ExistingOpenPath(const edges::Environment& environment, const std::string& path,
                                     const std::string& shown) {
  std::string expanded = ZELVO_TRY(ExpandReceivedPath(environment, path));
  struct stat info {};
  if (::stat(expanded.c_str(), &info) != 0) {
    return Fail(Errorf("stat {}: {}", shown, utils::SystemReason(errno)));
  }
  return expanded;
}

// The path with every link resolved; the path itself when that fails.
std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which must be released with free, after the
  // copy is made.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace

// Compares text only and touches no disk. For root /vault, /vault/a gives "a" and is inside, while
// /vault2 gives "../vault2" and is not. A name such as "..notes" is inside, because only ".." or a
// leading "../" leaves the root.
bool IsInside(const std::string& root, const std::string& target) {
  const std::string relative = utils::RelativePath(utils::CleanPath(root), utils::CleanPath(target));
  return relative == "." || (relative != ".." && !relative.starts_with("../"));
}

Result<std::string> ResolveOpenPath(const edges::Environment& environment, const std::string& project_dir, const std::string& path, const std::string& base) {
  const std::string trimmed(utils::TrimSpace(path));
  if (trimmed.empty()) return Fail("invalid argument");
  if (base != "vault") return ExistingOpenPath(environment, trimmed, trimmed);

  const std::string vault = ZELVO_TRY(utils::ExpandPath(setup::StudioSetup(environment, project_dir).vault_path));
  std::string target = trimmed;
  if (!trimmed.starts_with("/")) {
    const std::string cleaned = utils::CleanPath(trimmed);
    // Cleaning comes first so that hidden climbs show: "a/../../x" becomes "../x" and is refused.
    // A relative path that names the vault itself, such as "a/..", is refused too.
    if (cleaned == "." || cleaned == ".." || cleaned.starts_with("../")) return Fail(kPermissionDenied);
    target = utils::JoinPath(vault, cleaned);
  }
  const std::string expanded = ZELVO_TRY(ExpandReceivedPath(environment, target));
  // Tested before the stat, so a path outside the vault gets the same refusal whether or not it
  // exists.
  if (!IsInside(vault, expanded)) return Fail(kPermissionDenied);
  std::string existing = ZELVO_TRY(ExistingOpenPath(environment, expanded, trimmed));
  // The lexical test alone would let a link inside the vault lead outside.
  if (!IsInside(RealPath(vault), RealPath(existing))) return Fail(kPermissionDenied);
  return existing;
}

}  // namespace zelvo::studio
