/*
 * Streams a URL into a hidden temporary file beside the target, hashing the bytes on the way, and
 * renames that file over the target once transfer, status and digest are accepted. The temporary
 * file's object owns both descriptor and path, so an early return closes and deletes it. Readers
 * of the target see either the old file or the finished one.
 */
#include "installer/download.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/http_get.hpp"
#include "utils/clean_path.hpp"
#include "utils/digest.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::installer {
namespace {

// The temporary file of one download; removed unless it was put in place.
class PartialFile {
 public:
  static Result<PartialFile> CreateBeside(const std::string& target) {
    // The same folder means the same file system, which rename needs. For target /opt/bin/tool the
    // pattern is /opt/bin/.tool.download-XXXXXX, and mkostemp writes the real name over the six
    // X's in place.
    std::string pattern = utils::JoinPath(utils::DirName(target), "." + utils::BaseName(target) + ".download-XXXXXX");
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      return Fail(fmt::format("não foi possível criar o arquivo temporário em {}: {}", utils::DirName(target),
                              utils::SystemReason(errno)));
    }
    ::fchmod(fd, 0644);
    return PartialFile(pattern, fd);
  }

  // The source gives up descriptor and path; otherwise its destructor would close the file and
  // delete it under the new owner.
  PartialFile(PartialFile&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
    other.path_.clear();
  }
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  Result<void> Write(std::string_view data) {
    // write may take fewer bytes than offered, so the loop drops what was accepted and offers the
    // rest; a call interrupted by a signal is repeated.
    while (!data.empty()) {
      ssize_t written = ::write(fd_, data.data(), data.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return Fail(fmt::format("falha ao gravar {}: {}", path_, utils::SystemReason(errno)));
      data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  // Sets the mode of the opened file, closes it and renames it over the target.
  Result<void> PutInPlace(const std::string& target, mode_t mode) {
    if (::fchmod(fd_, mode) != 0) {
      return Fail(fmt::format("falha ao ajustar permissões de {}: {}", path_, utils::SystemReason(errno)));
    }
    int fd = fd_;
    // Forgotten before close is tried, so that the destructor cannot close the same number again
    // if close fails. The path stays set until the rename succeeds, so a failure here still
    // removes the file.
    fd_ = -1;
    if (::close(fd) != 0) return Fail(fmt::format("falha ao gravar {}: {}", path_, utils::SystemReason(errno)));
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      return Fail(fmt::format("falha ao mover o download para {}: {}", target, utils::SystemReason(errno)));
    }
    path_.clear();
    return {};
  }

 private:
  PartialFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_ = -1;
};


}  // namespace

Result<void> DownloadFile(const ContextPtr& context, const std::string& url, const std::string& target,
                          const DownloadCheck& check) {
  // The download lands in the user's folders: it is theirs, also under sudo.
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  ZELVO_TRY(utils::EnsureParent(target));
  // Declared after as_user and therefore destroyed before it: the clean-up of an abandoned file
  // still runs under the identity that created it.
  PartialFile partial = ZELVO_TRY(PartialFile::CreateBeside(target));
  utils::SHA256Stream digest;
  auto status = HttpGetStream(context, url, [&](std::string_view piece) -> Result<void> {
    // Hashing the pieces as they arrive spares a second read of the file.
    digest.Update(piece);
    return partial.Write(piece);
  });
  if (!status) return Fail(Wrap(status.error(), fmt::format("falha ao baixar {}: %w", url)));
  if (!IsSuccessStatus(*status)) return Fail(fmt::format("falha ao baixar {}: HTTP {}", url, *status));

  if (check.sha256) {
    std::string actual = digest.HexDigest();
    if (actual != *check.sha256) {
      return Fail(fmt::format(
          "o arquivo baixado de {} está corrompido: SHA-256 {} difere do publicado ({}); o download foi descartado",
          url, actual, *check.sha256));
    }
  }
  return partial.PutInPlace(target, check.mode);
}

}  // namespace zelvo::installer
