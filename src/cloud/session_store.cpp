/*
 * Finds, reads, writes and removes the file that holds the session. LoadSession, SaveSession and
 * ClearSession each resolve SessionPath first, so they agree on one location as long as the
 * environment is the same. Saving and clearing hold an AsInvokingUser while they touch the disk.
 * SaveSessionIfChanged sits on top of SaveSession and turns a failed write into a report instead
 * of an error.
 */
#include "cloud/session_store.hpp"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "cloud/base_url.hpp"
#include "cloud/json_decode.hpp"
#include "cloud/text.hpp"
#include "edges/home_folder.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/invoking_user.hpp"
#include "utils/paths.hpp"
#include "utils/user_file_identity.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cloud {
namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// $HOME; under sudo, the home of the account that ran it (sudo's HOME is root's).
std::string SessionHomeFolder(const edges::Environment& environment) {
  if (auto user = edges::InvokingUserIn(environment)) return user->home;
  return environment.Text("HOME");
}

// The user's configuration folder, as the desktop conventions define it.
Result<std::string> ConfigFolder(const edges::Environment& environment) {
  const std::string xdg = environment.Text("XDG_CONFIG_HOME");
  if (!xdg.empty()) {
    // A relative value is an error and does not fall back to ~/.config, but SessionPath can still
    // choose ~/.zelvo when a home is known.
    if (!xdg.starts_with('/')) return Fail("pasta de configuração indeterminada: $XDG_CONFIG_HOME não é um caminho absoluto");
    return xdg;
  }
  const std::string home = SessionHomeFolder(environment);
  if (home.empty()) return Fail("pasta de configuração indeterminada: nem $XDG_CONFIG_HOME nem $HOME estão definidos");
  return utils::JoinPath(home, ".config");
}

// Creates the missing folders of `folder` one by one with mode 0700;
// existing ones are left as they are.
Result<void> MakeFolders(const std::string& folder) {
  // The prefix grows by one component a round: for /home/u/.config it is /home, then /home/u, then
  // /home/u/.config. The search for the next slash starts at index 1 because rest begins with the
  // slash of the component being added.
  std::string prefix;
  std::string_view rest = folder;
  while (!rest.empty()) {
    auto slash = rest.find('/', 1);
    prefix += std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // A path such as //a yields the bare root in its first round; there is nothing to create for
    // it.
    if (prefix == "/") continue;
    if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      return Fail(Errorf("criar pasta {}: {}", prefix, utils::SystemReason(errno)));
    }
  }
  // mkdir also answers EEXIST when a plain file has that name, so this check is what proves the
  // path ended up as a folder. stat follows symbolic links, so a link to a folder passes.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return Fail(Errorf("criar pasta {}: não é uma pasta", folder));
  }
  return {};
}

}  // namespace

Result<std::string> SessionPath(const edges::Environment& environment) {
  const std::string configured = environment.Trimmed("ZELVO_CLOUD_SESSION_FILE");
  if (!configured.empty()) return utils::AbsolutePath(configured);
  // A failure here is kept, not returned at once: with a relative XDG_CONFIG_HOME and a home of
  // /home/u the answer is still /home/u/.zelvo/cloud-session.json. The error comes out only when
  // no home is known either.
  auto config = ConfigFolder(environment);
  if (config && !IsBlank(*config)) return utils::JoinPath(utils::JoinPath(*config, "Zelvo Ruvek"), "cloud-session.json");
  const std::string home = SessionHomeFolder(environment);
  if (!home.empty()) return utils::JoinPath(utils::JoinPath(home, ".zelvo"), "cloud-session.json");
  if (!config) return Fail(config.error());
  return Fail("pasta pessoal indeterminada: $HOME não está definido");
}

Result<Session> LoadSession(const edges::Environment& environment) {
  const std::string path = ZELVO_TRY(SessionPath(environment));
  struct stat info {};
  // Only ENOENT means that nobody has logged in. Any other stat failure goes on to the read, so an
  // unreachable file is not taken for a missing login at this point.
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return Fail(ErrNoSession);
  auto read = utils::ReadRegularFile(path, kMaxSessionFileBytes);
  if (!read) return Fail(Wrap(read.error(), "ler sessão Zelvo Cloud: %w"));
  const std::string& text = *read;

  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(Errorf("sessão Zelvo Cloud inválida em {}: {}", path, parsed.error().message()));
  Session session;
  // The decoder reports bad data by throwing DecodeError; it is turned into a failed Result here,
  // with the path added, so callers handle one kind of error.
  try {
    DecodeValue(*parsed, session);
  } catch (const DecodeError& error) {
    return Fail(Errorf("sessão Zelvo Cloud inválida em {}: {}", path, error.what()));
  }
  session.base_url = NormalizeBaseURL(session.base_url, environment);
  if (IsBlank(session.access_token) && IsBlank(session.refresh_token)) return Fail(ErrNoSession);
  return session;
}

Result<void> SaveSession(const edges::Environment& environment, Session session) {
  return SaveSession(Access{.environment = environment}, std::move(session));
}

Result<void> SaveSession(const Access& access, Session session) {
  const edges::Environment& environment = access.environment;
  const std::string path = ZELVO_TRY(SessionPath(environment));
  // The session file and its folders are the user's, also under sudo.
  utils::AsInvokingUser as_user;
  // as_user lives until the function returns, so creating the folders, changing the mode and
  // writing all happen under it. Its status is checked before the first of these steps.
  ZELVO_TRY(as_user.status());
  ZELVO_TRY(MakeFolders(utils::DirName(path)));

  // These three assignments change the by-value parameter only: the caller's session keeps its old
  // updated_at, base URL and token type.
  session.base_url = NormalizeBaseURL(session.base_url, environment);
  if (session.token_type.empty()) session.token_type = "Bearer";
  session.updated_at = utils::FormatRFC3339(access.Now());

  // The atomic write keeps an existing file's mode; tighten it first so the
  // tokens are never readable by others, not even for a moment.
  // Only ever a regular file: a folder named by ZELVO_CLOUD_SESSION_FILE
  // must not lose its access rights.
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    return Fail(Errorf("salvar sessão Zelvo Cloud: {} não é um arquivo comum", path));
  }
  if (exists) {
    // A failure here returns before the write, so new tokens are not put into a file whose mode
    // could not be tightened.
    auto protected_file = utils::SetRegularFileMode(path, kFileMode);
    if (!protected_file) return Fail(Wrap(protected_file.error(), "proteger sessão Zelvo Cloud: %w"));
  }
  auto written = utils::WriteFileAtomic(path, utils::DumpJSONFile(utils::OrderedJson(session)), kFileMode);
  if (!written) return Fail(Wrap(written.error(), "salvar sessão Zelvo Cloud: %w"));
  return {};
}

Result<void> ClearSession(const edges::Environment& environment) {
  const std::string path = ZELVO_TRY(SessionPath(environment));
  utils::AsInvokingUser as_user;
  ZELVO_TRY(as_user.status());
  // unlink removes the name itself: if the path is a symbolic link, the link goes and its target
  // stays.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Fail(Errorf("remover sessão Zelvo Cloud {}: {}", path, utils::SystemReason(errno)));
  }
  return {};
}

std::string UnsavedSessionWarning(const Error& reason) {
  return fmt::format(
      "aviso: a sessão Zelvo Cloud renovada não pôde ser salva ({}); a próxima execução precisará de `zelvo login`",
      reason.message());
}

void WarnOnStandardError(const Error& reason) { std::cerr << UnsavedSessionWarning(reason) << std::endl; }

bool SaveSessionIfChanged(const edges::Environment& environment, const Session& before, const Session& after,
                          const UnsavedSessionReport& report) {
  return SaveSessionIfChanged(Access{.environment = environment}, before, after, report);
}

bool SaveSessionIfChanged(const Access& access, const Session& before, const Session& after,
                          const UnsavedSessionReport& report) {
  // A session that differs only in user, token_type or updated_at is not written, and the result
  // is false.
  if (!TokensDiffer(before, after) && before.base_url == after.base_url) return false;
  // An empty report function is allowed and drops the error. The result is true even after a
  // failed save, so callers must not read it as proof that the file was written.
  if (auto saved = SaveSession(access, after); !saved && report) report(saved.error());
  return true;
}

}  // namespace zelvo::cloud
