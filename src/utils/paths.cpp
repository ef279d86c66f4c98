/*
 * Turns typed paths into absolute ones, finds the home folder, and creates or probes folders.
 * ExpandPath expands variables, then the tilde, then calls AbsolutePath; the home folder is looked
 * up only when a tilde needs it. EnsureDir and IsWritableDir hold an AsInvokingUser while they
 * create anything, and give up beforehand if its status is an error.
 */
#include "utils/paths.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "utils/clean_path.hpp"
#include "utils/expand_env.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "utils/invoking_user.hpp"
#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::utils {
namespace {

// Only the current user's tilde is known: "~/docs" becomes docs under the home folder, while
// "~other/docs" is returned unchanged and later treated as a relative path.
Result<std::string> ExpandTilde(const std::string& path) {
  if (path == "~") return HomeDir();
  if (path.starts_with("~/") || path.starts_with("~\\")) {
    std::string home = ZELVO_TRY(HomeDir());
    return JoinPath(home, path.substr(2));
  }
  return path;
}

std::string AccountHome() {
  auto account = LookupAccount(::getuid());
  return account ? account->home : "";
}

Error MkdirError(const std::string& path, int error_number) {
  return Errorf("mkdir {}: {}", path, SystemReason(error_number));
}

// mkdir for one level: an existing folder is fine, anything else there is not.
Result<void> MakeOneDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return {};
  // Saved because stat may overwrite errno; if stat fails too, the reason reported is still
  // mkdir's.
  const int saved = errno;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return Fail(MkdirError(path, ENOTDIR));
  }
  return Fail(MkdirError(path, saved));
}

}  // namespace

Result<std::string> WorkingDir() {
  std::vector<char> buffer(4096);
  // ERANGE means the path did not fit, so the buffer doubles (4096, 8192, ...) until it does;
  // other errors end the loop.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Fail(Errorf("não foi possível ler a pasta atual: {}", SystemReason(errno)));
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

Result<std::string> ChooseHomeDir(const std::optional<UserAccount>& invoking, const std::string& home_variable) {
  if (invoking) {
    // An account without a home fails here instead of falling through to HOME, which under sudo
    // may be root's.
    if (!invoking->home.empty()) return invoking->home;
    return Fail(Errorf("não foi possível determinar o diretório home do usuário {}", invoking->name));
  }
  if (!home_variable.empty()) return home_variable;
  std::string account_home = AccountHome();
  if (!account_home.empty()) return account_home;
  return Fail("não foi possível determinar o diretório home: $HOME não está definido");
}

Result<std::string> HomeDir() { return ChooseHomeDir(InvokingUser(), EnvironmentText("HOME")); }

Result<std::string> AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return CleanPath(path);
  std::string current = ZELVO_TRY(WorkingDir());
  return JoinPath(current, path);
}

Result<std::string> ExpandPath(const std::string& path) {
  std::string_view trimmed = TrimSpace(path);
  if (trimmed.empty()) return Fail("caminho é obrigatório");
  // Variables go first, so a value that itself begins with "~/" gets its tilde expanded as well.
  std::string expanded = ZELVO_TRY(ExpandTilde(ExpandEnvironment(trimmed)));
  return AbsolutePath(expanded);
}

bool IsDir(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<void> EnsureDir(const std::string& path) {
  if (path.empty()) return Fail(MkdirError(path, ENOENT));
  // Comes before the IsDir shortcut so that a folder that already exists goes through this check
  // too.
  ZELVO_TRY(RefuseLinks(path));
  if (IsDir(path)) return {};
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  const std::string clean = CleanPath(path);
  // Create each missing level from the top down.
  std::size_t at = clean.starts_with('/') ? 1 : 0;
  while (true) {
    // For "/a/b" the search starts at 1, past the root slash, giving the levels "/a" and then
    // "/a/b"; starting at 0 would make the first level an empty text.
    std::size_t slash = clean.find('/', at);
    std::string level = clean.substr(0, slash);
    // In a relative path such as "../../x", the levels ".." and "../.." are steps upwards, not
    // folders to create.
    if (level != "." && level != ".." && !level.ends_with("/..")) ZELVO_TRY(MakeOneDir(level));
    if (slash == std::string::npos) return {};
    at = slash + 1;
  }
}

Result<void> EnsureParent(const std::string& path) { return EnsureDir(DirName(path)); }

Result<void> IsWritableDir(const std::string& path) {
  if (!IsDir(path)) return Fail("caminho não é um diretório");
  // Probed as the invoking user: the answer is about what they may do.
  AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  std::string probe = JoinPath(path, ".zelvo-write-check-XXXXXX");
  // mkstemp writes the random name over the X's in probe, so the messages and the unlink below use
  // the real file name.
  int fd = ::mkstemp(probe.data());
  if (fd < 0) return Fail(Errorf("open {}: {}", probe, SystemReason(errno)));
  Result<void> outcome;
  if (::close(fd) != 0) outcome = Fail(Errorf("close {}: {}", probe, SystemReason(errno)));
  // The unlink is tried even after a failed close, so the probe is not left behind, but the close
  // error is the one kept.
  if (::unlink(probe.c_str()) != 0 && outcome) {
    outcome = Fail(Errorf("remove {}: {}", probe, SystemReason(errno)));
  }
  return outcome;
}

}  // namespace zelvo::utils
