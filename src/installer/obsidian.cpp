#include "installer/obsidian.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "edges/home_folder.hpp"
#include "edges/runner.hpp"
#include "installer/download.hpp"
#include "installer/installer.hpp"
#include "installer/release.hpp"
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/process.hpp"
#include "utils/user_file_identity.hpp"

namespace zelvo::installer {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool SomethingAt(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

ObsidianPlaces ObsidianPlacesIn(const std::string& home) {
  std::string folder = utils::JoinPath(home, ".local/bin");
  return {folder, utils::JoinPath(folder, "obsidian.AppImage"), utils::JoinPath(folder, "obsidian")};
}

bool IsObsidianInstalled(const edges::ProcessRunner& programs, const edges::Environment& environment) {
  if (edges::CommandExists(programs, "obsidian")) return true;
  for (const char* place : {"/usr/bin/obsidian", "/usr/local/bin/obsidian", "/snap/bin/obsidian"}) {
    if (Exists(place)) return true;
  }
  auto home = edges::HomeFolder(environment);
  if (!home || home->empty()) return false;
  ObsidianPlaces places = ObsidianPlacesIn(*home);
  return Exists(places.link) || Exists(places.app_image);
}

// Deliberately no search-path refresh: <home>/.local/bin is among the
// folders the refresh adds, and the AppImage is looked for there directly.
Result<void> Installer::EnsureObsidian(const ContextPtr& context) const {
  if (IsObsidianInstalled(Programs(), environment)) return {};
  if (skip_install) return Fail("obsidian não está instalado");
  return InstallObsidianLinux(context);
}

namespace {

// A failed release query or download (no network, a proxy, a firewall); the
// message says how to get Obsidian by hand.
Error ObsidianDownloadFailed(const Error& cause) {
  if (Is(cause, utils::ErrCancelled)) return cause;
  return Wrap(cause,
              "não foi possível baixar o Obsidian: %w. Instale o Obsidian manualmente (https://obsidian.md/download) "
              "e rode `zelvo repair` para registrar o Vault nele");
}

}  // namespace

Result<void> Installer::InstallObsidianLinux(const ContextPtr& context) const {
  auto found = LatestObsidianAsset(context, environment, &IsAppImage);
  if (!found) return Fail(ObsidianDownloadFailed(found.error()));
  const ReleaseAsset asset = std::move(*found);
  std::string home = ZELVO_TRY(edges::HomeFolder(environment));
  ObsidianPlaces places = ObsidianPlacesIn(ZELVO_TRY(utils::AbsolutePath(home)));
  ZELVO_TRY(ConfirmPlan(ObsidianPlan(asset.url, places.app_image)));
  ZELVO_TRY(utils::EnsureDir(places.folder));
  auto downloaded = DownloadFile(context, asset.url, places.app_image, {ExpectedSHA256(asset.digest), 0755});
  if (!downloaded) return Fail(ObsidianDownloadFailed(downloaded.error()));
  // A file or link the user already has under that name is theirs.
  utils::AsInvokingUser as_user;
  if (as_user.status() && !SomethingAt(places.link)) (void)::symlink(places.app_image.c_str(), places.link.c_str());
  return {};
}

}  // namespace zelvo::installer
