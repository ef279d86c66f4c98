// Writing one document into the target folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/bootstrap/vault_documents.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::core {
namespace {

// Placed between a file's existing text and the text added to it. It relies on that text ending in
// a newline: "a\n" plus "b" gives "a\n\n---\n\nb".
constexpr std::string_view kSeparator = "\n---\n\n";

Error PathError(const char* operation, const std::string& path, int error_number) {
  return Errorf("{} {}: {}", operation, path, utils::SystemReason(error_number));
}

// Creates the folders of `rel_dir` below `root` (0755), refusing any that is
// a symbolic link: a link inside the vault must never lead a write outside.
Result<void> EnsureFolders(const std::string& root, std::string_view rel_dir) {
  // Each pass appends one component and checks it before going deeper: "a/b" tests root/a, then
  // root/a/b. An empty path or "." means the file sits directly in the root and nothing is
  // created.
  std::string path = root;
  std::string_view rest = rel_dir;
  while (!rest.empty() && rest != ".") {
    const std::size_t slash = rest.find('/');
    path += "/" + std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) return Fail(Errorf("link simbólico no caminho bloqueado: {}", path));
      if (!S_ISDIR(info.st_mode)) return Fail(Errorf("mkdir {}: not a directory", path));
      continue;
    }
    if (errno != ENOENT) return Fail(PathError("lstat", path, errno));
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return Fail(PathError("mkdir", path, errno));
  }
  return {};
}

struct Existing {
  std::string text;
  mode_t mode;
};

// The file's text and mode; nullopt when it does not exist. A link is refused.
Result<std::optional<Existing>> ReadExisting(const std::string& path) {
  // O_NOFOLLOW makes open fail with ELOOP when the last component is a link. O_NONBLOCK keeps a
  // FIFO without a writer from blocking the open, so the regular-file test below can refuse it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<Existing>();
    if (errno == ELOOP) return Fail(Errorf("link simbólico no caminho bloqueado: {}", path));
    return Fail(PathError("open", path, errno));
  }
  // Zeroed so that a failed fstat leaves a mode that does not pass as a regular file.
  struct stat info {};
  ::fstat(fd, &info);
  ::close(fd);
  if (!S_ISREG(info.st_mode)) return Fail(Errorf("open {}: não é um arquivo comum", path));
  std::string text = ZELVO_TRY(utils::ReadFileText(path));
  return std::optional<Existing>(Existing{std::move(text), static_cast<mode_t>(info.st_mode & 07777)});
}

// Writes a temporary file beside the target and renames it over: readers
// see the old text or the new, never a mix.
Result<void> ReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
  // The temporary file must be in the target's own folder, because rename cannot cross file
  // systems.
  std::string temp = utils::DirName(path) + "/." + utils::BaseName(path) + ".zelvo-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail(PathError("open", temp, errno));
  auto fail = [&](const char* operation) {
    // Captures errno before close and unlink can overwrite it.
    Error error = PathError(operation, path, errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(error);
  };
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file as 0600, so the mode has to be set explicitly. fchmod ignores the
  // umask, which is why NewFileMode applies it by hand.
  if (::fchmod(fd, mode) != 0) return fail("chmod");
  // Flushed before the rename, so that a crash does not leave the final name on unwritten data.
  if (::fsync(fd) != 0) return fail("write");
  if (::close(fd) != 0) {
    Error error = PathError("close", path, errno);
    ::unlink(temp.c_str());
    return Fail(error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    Error error = PathError("rename", path, errno);
    ::unlink(temp.c_str());
    return Fail(error);
  }
  return {};
}

mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 027 gives mode
  // 0640.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

}  // namespace

// Backslashes become slashes first, so the checks see one separator, and a single leading slash is
// dropped: "/notes\a.md" gives "notes/a.md". "//a.md" still starts with a slash after that and is
// refused, as is "a/../../b", which cleans to "../b".
Result<std::string> cleanVaultRelPath(std::string_view rel_path) {
  std::string path(rel_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string trimmed(utils::TrimSpace(path));
  if (trimmed.starts_with('/')) trimmed.erase(0, 1);
  if (trimmed.empty() || trimmed.find('\0') != std::string::npos) return Fail("caminho de arquivo inválido");
  const std::string clean = utils::CleanPath(trimmed);
  if (clean == "." || clean == ".." || clean.starts_with("../") || clean.find("/../") != std::string::npos ||
      clean.starts_with('/')) {
    return Fail(Errorf("caminho fora do Vault bloqueado: {}", trimmed));
  }
  return clean;
}

// Compares path text only and resolves no links; EnsureFolders and ReadExisting deal with those.
// Both paths must be absolute. For root "/vault", "/vault2" gives "../vault2" and is outside,
// though a plain prefix test would accept it.
bool isWithinPath(const std::string& root, const std::string& target) {
  const std::string base = utils::CleanPath(root);
  const std::string full = utils::CleanPath(target);
  if (!base.starts_with('/') || !full.starts_with('/')) return false;
  const std::string rel = utils::RelativePath(base, full);
  return rel == "." || (rel != ".." && !rel.starts_with("../"));
}

// Creates the document, or appends it to an existing file after a separator, so a second call with
// the same content adds it again. "created" and "updated" name the attempted step; whether the
// write succeeded is in the result beside it.
VaultWrite writeBootstrapVaultFile(const std::string& vault_path, std::string_view rel_path, std::string_view content) {
  auto clean = cleanVaultRelPath(rel_path);
  if (!clean) return {"error", std::string(rel_path), Fail(clean.error())};
  const std::string target = utils::JoinPath(vault_path, *clean);
  if (!isWithinPath(vault_path, target)) {
    return {"error", *clean, Fail(Errorf("arquivo fora do Vault bloqueado: {}", rel_path))};
  }
  const std::string root = utils::CleanPath(vault_path);
  if (auto folders = EnsureFolders(root, utils::DirName(*clean)); !folders) return {"error", *clean, folders};
  auto existing = ReadExisting(target);
  if (!existing) return {"error", *clean, Fail(existing.error())};
  if (!*existing) return {"created", *clean, ReplaceFile(target, content, NewFileMode())};

  std::string text = std::move((*existing)->text);
  if (text.empty() || !text.ends_with('\n')) text += '\n';
  text.append(kSeparator);
  text.append(content);
  return {"updated", *clean, ReplaceFile(target, text, (*existing)->mode)};
}

// `path` is the full path, not one relative to `root`. The line is added as given, without a
// trailing newline.
Result<void> appendIfMissing(const std::string& root, const std::string& path, std::string_view line) {
  const std::string base = utils::CleanPath(root);
  ZELVO_TRY(EnsureFolders(base, utils::DirName(utils::RelativePath(base, utils::CleanPath(path)))));
  auto existing = ZELVO_TRY(ReadExisting(path));
  std::string text = existing ? existing->text : std::string();
  // The trimmed line counts as present wherever it occurs, even inside a longer line. A blank line
  // trims to nothing, which is always found, so the file is left alone.
  if (text.find(utils::TrimSpace(line)) != std::string::npos) return {};
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  text.append(line);
  return ReplaceFile(path, text, existing ? existing->mode : NewFileMode());
}

}  // namespace zelvo::core
