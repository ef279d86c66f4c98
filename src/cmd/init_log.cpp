#include "cmd/init_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::cmd {

Result<InitLog> CreateInitLog(const std::string& project_dir, utils::TimePoint start) {
  const std::string folder = utils::JoinPath(project_dir, ".zelvo/logs");
  utils::ConfineWrites in_project(project_dir);
  if (auto made = utils::EnsureDir(folder); !made) {
    return Fail(Wrap(made.error(), "não foi possível criar a pasta de logs: %w"));
  }
  const std::string base = utils::JoinPath(folder, "init-" + utils::FormatFolderStamp(start));
  for (int counter = 1;; ++counter) {
    std::string path = counter == 1 ? base + ".log" : fmt::format("{}-{}.log", base, counter);
    // O_EXCL claims the name, so two runs in the same second never share a
    // file; it also never follows a link planted there. The log is the user's,
    // and is reopened as the user, so a link swapped in meanwhile leads nowhere.
    utils::AsInvokingUser as_user;
    ZELVO_TRY(as_user.status());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail(Errorf("não foi possível criar o log {}: {}", path, utils::SystemReason(errno)));
    ::close(fd);
    auto file = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*file) return Fail(Errorf("não foi possível abrir o log {}", path));
    return InitLog{path, std::move(file)};
  }
}

}  // namespace zelvo::cmd
