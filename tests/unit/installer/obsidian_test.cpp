/*
 * Runs the Obsidian detection, installation and download code against a release server on loopback
 * and a temporary home folder, then checks what is on disk, what was requested and what the user
 * was asked. The fixture points the release lookup at the fake server through the environment, and
 * a test picks the server's behaviour with SetMode before it starts an install. EnsureObsidian
 * looks the release up, shows a plan to the confirmer and downloads only after a yes, so recorded
 * plans and requested paths show how far a run got. The last test calls DownloadFile directly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_release_service.hpp"
#include "fake_tools.hpp"
#include "installer/download.hpp"
#include "installer/installer.hpp"
#include "installer/obsidian.hpp"
#include "utils/files.hpp"
#include "utils/process.hpp"

namespace zelvo::installer {
namespace {

namespace fs = std::filesystem;
using testing::FakeToolsTest;

class ObsidianTest : public FakeToolsTest {
 protected:
  // The base fixture goes first because it prepares the fake home and tools. A skip inside it only
  // returns from its own function, so IsSkipped has to be asked here before going on.
  void SetUp() override {
    FakeToolsTest::SetUp();
    if (IsSkipped()) return;
    // The tests start from a machine without Obsidian. A real copy at one of these places lies
    // outside the temporary home and cannot be hidden by it, so the test is skipped instead of
    // failing for a reason unrelated to the code.
    for (const char* system_place : {"/usr/bin/obsidian", "/usr/local/bin/obsidian", "/snap/bin/obsidian"}) {
      if (fs::exists(system_place)) GTEST_SKIP() << "this machine has " << system_place;
    }
    // Port 0 means there is no usable listening port, and the base address set on the next line
    // would lead nowhere.
    ASSERT_NE(service_.Port(), 0);
    Set("ZELVO_GITHUB_API_URL", service_.BaseURL());
    Set("no_proxy", "127.0.0.1");  // the fake is on loopback, whatever proxy the machine sets
  }

  // Builds an installer whose confirmer records the plan and says yes, so a test can check both
  // that the user was asked and what was shown. The confirmer holds a pointer to the fixture and
  // the runner writes into its streams, so the installer must not outlive the test. Both
  // assume-yes and non-interactive are off, which leaves the decision to the confirmer.
  Installer Accepting(bool skip_install = false) {
    return NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                          {skip_install, false, false, [this](const InstallPlan& plan) {
                             plans_.push_back(plan);
                             return Result<bool>(true);
                           }});
  }

  std::string folder() const { return home() + "/.local/bin"; }
  std::string app_image() const { return folder() + "/obsidian.AppImage"; }
  std::string link() const { return folder() + "/obsidian"; }

  // Everything in ~/.local/bin, to prove that a failure leaves nothing.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    // A folder that was not created counts as empty, so the same check covers failures before and
    // after the folder is made. Without this return the iterator would throw on the missing path.
    if (!fs::exists(folder())) return names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
    return names;
  }

  std::vector<std::string> RequestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : service_.Requests()) paths.push_back(request.path);
    return paths;
  }

  fixtures::FakeReleaseService service_;
  std::ostringstream out_;
  std::ostringstream err_;
  // Plans pile up over all installers made by Accepting in one test, so a test that runs twice has
  // to clear the list in between.
  std::vector<InstallPlan> plans_;
};

TEST_F(ObsidianTest, DetectionLooksAtThePathAndTheHomeFolder) {
  EXPECT_FALSE(IsObsidianInstalled(*edges::SystemProcessRunner(), edges::Environment::FromProcess()));

  fs::create_directories(folder());
  // The content is not a runnable program, so a positive answer can only come from the file being
  // there.
  utils::WriteFileText(app_image(), "x").value();
  EXPECT_TRUE(IsObsidianInstalled(*edges::SystemProcessRunner(), edges::Environment::FromProcess())) << "the AppImage alone counts (nothing is run)";
  fs::remove(app_image());

  fs::create_symlink("/nenhum/lugar", link());
  EXPECT_FALSE(IsObsidianInstalled(*edges::SystemProcessRunner(), edges::Environment::FromProcess())) << "a dangling link is not Obsidian";
  // The dangling link is removed before the write, because a write through it could go to its
  // target instead of making a regular file at this path.
  fs::remove(link());
  utils::WriteFileText(link(), "x").value();
  EXPECT_TRUE(IsObsidianInstalled(*edges::SystemProcessRunner(), edges::Environment::FromProcess()));
  fs::remove(link());

  Link({"obsidian"});
  EXPECT_TRUE(IsObsidianInstalled(*edges::SystemProcessRunner(), edges::Environment::FromProcess()));
  // No fake tool was called during any of the checks above, which shows that detection does not
  // start the program it finds.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ObsidianTest, InstallsTheAppImageWithALink) {
  ASSERT_TRUE(Accepting().EnsureObsidian(Context::Background()));

  std::string url = service_.BaseURL() + "/download/Obsidian-1.5.3.AppImage";
  // One plan means the user was asked once for the whole install, although it takes both a
  // download and a chmod.
  ASSERT_EQ(plans_.size(), 1u);
  EXPECT_EQ(plans_[0].commands, (std::vector<std::string>{"download " + url, "chmod +x " + app_image()}));
  EXPECT_EQ(utils::ReadFileText(app_image()).value(), service_.AssetBody());
  struct stat info {};
  ASSERT_EQ(::stat(app_image().c_str(), &info), 0);
  // The mask drops the file type bits of st_mode, so only the permissions are compared. The
  // AppImage has to end up executable, as the plan's chmod promises.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_TRUE(fs::is_symlink(link()));
  EXPECT_EQ(fs::read_symlink(link()), app_image());
  EXPECT_EQ(FolderEntries().size(), 2u) << "no temporary file left";

  auto requests = service_.Requests();
  // The first request is the release lookup and the second is the asset, so the address in the
  // plan is the one really fetched.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/download/Obsidian-1.5.3.AppImage");
  for (const auto& request : requests) EXPECT_EQ(request.user_agent, "ZelvoRuvek/1.0");

  // The second run finds the AppImage from the first. With the recorded plans cleared, an empty
  // list shows that nobody was asked again, while the request count stays at the 2 of the first
  // run.
  plans_.clear();
  ASSERT_TRUE(Accepting().EnsureObsidian(Context::Background()));
  EXPECT_TRUE(plans_.empty());
  EXPECT_EQ(service_.Requests().size(), 2u) << "installed: no second lookup";
}

// The release may lack a digest, list an ARM build first or answer with a redirect, and the
// install still succeeds. In the second case the ARM file is taken, since the first AppImage
// listed wins.
TEST_F(ObsidianTest, AcceptedVariantsOfTheRelease) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no-digest", "/download/Obsidian-1.5.3.AppImage"},
      {"arm-first", "/download/Obsidian-1.5.3-arm64.AppImage"},
      {"redirect", "/download/Obsidian-1.5.3.AppImage"},
  };
  for (const auto& [mode, downloaded] : cases) {
    // Without this the AppImage of the previous mode would count as installed, and EnsureObsidian
    // would return before making a request.
    fs::remove_all(folder());
    ASSERT_TRUE(service_.SetMode(mode));
    auto outcome = Accepting().EnsureObsidian(Context::Background());
    ASSERT_TRUE(outcome) << mode << ": " << outcome.error().message();
    // The last path is where the download ended, so in redirect mode it shows that the redirect
    // was followed to the asset.
    EXPECT_EQ(RequestedPaths().back(), downloaded) << mode;
    EXPECT_EQ(utils::ReadFileText(app_image()).value(), service_.AssetBody()) << mode;
  }
}

// The cases run in one home without cleaning up between them. If one left an AppImage behind, the
// next would find Obsidian installed and succeed, so the leftovers check also guards the later
// cases.
TEST_F(ObsidianTest, EveryFailureLeavesNothingInstalled) {
  std::string url = service_.BaseURL() + "/download/Obsidian-1.5.3.AppImage";
  struct Case {
    std::string mode;
    std::string message_start;
    // An empty part is found at position 0 of any message, so cases that leave it empty pass that
    // check without further demands.
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {"release-404", "falha ao consultar releases Obsidian: HTTP 404", ""},
      {"release-500", "falha ao consultar releases Obsidian: HTTP 500", ""},
      {"garbage", "resposta inválida do serviço de releases Obsidian: ", ""},
      {"no-appimage", "não foi encontrado instalador oficial do Obsidian para linux/", ""},
      {"asset-404", "falha ao baixar " + url + ": HTTP 404", ""},
      {"truncated", "falha ao baixar " + url + ": download incompleto", ""},
      {"wrong-digest", "o arquivo baixado de " + url + " está corrompido", "o download foi descartado"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(service_.SetMode(c.mode));
    auto outcome = Accepting().EnsureObsidian(Context::Background());
    ASSERT_FALSE(outcome) << c.mode;
    // Every failure says how to get Obsidian by hand, and never to skip the
    // installs: that would skip the MCP packages too.
    EXPECT_TRUE(outcome.error().message().starts_with("não foi possível baixar o Obsidian: " + c.message_start))
        << c.mode << ": " << outcome.error().message();
    EXPECT_TRUE(outcome.error().message().ends_with(
        "Instale o Obsidian manualmente (https://obsidian.md/download) e rode `zelvo repair` para registrar o Vault "
        "nele"))
        << outcome.error().message();
    EXPECT_EQ(outcome.error().message().find("--skip-install"), std::string::npos);
    EXPECT_NE(outcome.error().message().find(c.message_part), std::string::npos) << outcome.error().message();
    EXPECT_TRUE(FolderEntries().empty()) << c.mode << " left " << FolderEntries().size() << " entries";
    EXPECT_FALSE(IsObsidianInstalled(*edges::SystemProcessRunner(), edges::Environment::FromProcess())) << c.mode;
  }
}

TEST_F(ObsidianTest, CancelledDownloadLeavesNothing) {
  ASSERT_TRUE(service_.SetMode("stall"));
  auto context = Context::Background();
  std::thread canceller([context] {
    // The pause gives the install time to reach the stalled transfer, so the cancellation arrives
    // while it is waiting for data.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    context->Cancel();
  });
  auto outcome = Accepting().EnsureObsidian(context);
  // The join comes before the first assertion that can return, because destroying a thread that is
  // still joinable ends the whole process.
  canceller.join();
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(Is(outcome.error(), utils::ErrCancelled)) << outcome.error().message();
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ObsidianTest, SkippedOrDeclinedInstallDownloadsNothing) {
  auto skipped = Accepting(true).EnsureObsidian(Context::Background());
  ASSERT_FALSE(skipped);
  EXPECT_EQ(skipped.error().message(), "obsidian não está instalado");
  // With installs switched off the refusal comes before the release lookup, so not even that
  // request is made.
  EXPECT_TRUE(service_.Requests().empty());

  // Assume-yes is on here and the confirmer still declines, so its no outweighs the flag.
  Installer declining = NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                                       {false, true, false, [](const InstallPlan&) { return Result<bool>(false); }});
  auto declined = declining.EnsureObsidian(Context::Background());
  ASSERT_FALSE(declined);
  EXPECT_EQ(declined.error().message(), "instalação cancelada: Obsidian");
  // The plan shown to the user contains the download address, so the lookup has to happen before
  // the question. It is the only request, and the target folder is not created either.
  EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/repos/obsidianmd/obsidian-releases/releases/latest"});
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(ObsidianTest, UserFilesAtTheLinkAreLeftAlone) {
  // A dangling link of the user's does not count as Obsidian, and is kept.
  fs::create_directories(folder());
  fs::create_symlink("/opt/antigo/obsidian", link());
  // An older AppImage link that points nowhere is replaced by the download.
  fs::create_symlink("/nenhum/lugar", app_image());
  // Both links point nowhere, so Obsidian counts as absent and the install goes ahead. It succeeds
  // even though the short name is already taken by the user's link.
  ASSERT_TRUE(Accepting().EnsureObsidian(Context::Background()));
  EXPECT_EQ(fs::read_symlink(link()), "/opt/antigo/obsidian");
  EXPECT_FALSE(fs::is_symlink(app_image()));
  EXPECT_EQ(utils::ReadFileText(app_image()).value(), service_.AssetBody());
}

TEST_F(ObsidianTest, DownloadReplacesOnlyWhenComplete) {
  std::string target = root() / "alvo/arquivo.bin";
  std::string url = service_.BaseURL() + "/download/arquivo.bin";
  // The folder "alvo" does not exist yet, so this success also shows that the download creates the
  // parent folder.
  ASSERT_TRUE(DownloadFile(Context::Background(), url, target, {service_.AssetSHA256(), 0644}));
  EXPECT_EQ(utils::ReadFileText(target).value(), service_.AssetBody());

  // The new body differs from the one already on disk, so the checks below can tell whether a
  // failed download touched the old file.
  service_.SetAssetBody("novo conteúdo");
  ASSERT_TRUE(service_.SetMode("truncated"));
  // No digest is given, so this failure has to come from the body ending early and not from a hash
  // comparison.
  ASSERT_FALSE(DownloadFile(Context::Background(), url, target, {std::nullopt, 0644}));
  EXPECT_NE(utils::ReadFileText(target).value(), "novo conteúdo") << "the old file stays whole";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root() / "alvo")) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<std::string>{target}) << "no temporary file left";

  ASSERT_TRUE(service_.SetMode("ok"));
  // The transfer itself is complete here and only the digest disagrees. It has the 64 hex digits
  // of a SHA-256, so its length is not what makes it fail.
  auto mismatch = DownloadFile(Context::Background(), url, target, {std::string(64, '0'), 0644});
  ASSERT_FALSE(mismatch);
  EXPECT_NE(utils::ReadFileText(target).value(), "novo conteúdo");

  // The same address succeeds once no digest is demanded, which pins the previous failure on the
  // comparison. Only now is the old content replaced.
  ASSERT_TRUE(DownloadFile(Context::Background(), url, target, {std::nullopt, 0644}));
  EXPECT_EQ(utils::ReadFileText(target).value(), "novo conteúdo");
}

}  // namespace
}  // namespace zelvo::installer
