/*
 * Drives EnsureNode against fake programs run by the real process runner: it looks for node, picks
 * a package manager, asks the confirmer about a plan and runs the commands. Each test first links
 * the programs that should exist and sets FAKE_ variables to make them fail. It then compares the
 * returned result with the plans the confirmer saw and the calls the fakes logged. The expected
 * calls depend on the user running the tests, because sudo is left out for root.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_tools.hpp"
#include "installer/installer.hpp"
#include "installer/package_manager.hpp"
#include "utils/command_lookup.hpp"

namespace zelvo::installer {
namespace {

using testing::FakeToolsTest;

class NodeInstallTest : public FakeToolsTest {
 protected:
  // An installer whose confirmer accepts and remembers every plan.
  Installer Accepting(bool skip_install = false) {
    // The installer writes to the fixture's streams and its confirmer captures the fixture, so it
    // must not outlive the test.
    return NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                          {skip_install, false, false, [this](const InstallPlan& plan) {
                             plans_.push_back(plan);
                             return Result<bool>(true);
                           }});
  }

  // The logged form of an elevated run for the user the tests run as.
  static std::string Elevated(const std::string& line) {
    return ::geteuid() == 0 ? line : "sudo " + line;
  }

  std::ostringstream out_;
  std::ostringstream err_;
  // One entry for each time the accepting confirmer was asked, so an empty list means that no plan
  // was proposed.
  std::vector<InstallPlan> plans_;
};

TEST_F(NodeInstallTest, PackageManagersAreDetectedInTableOrder) {
  Link({"pacman", "snap"});
  std::vector<PackageManager> managers = DetectPackageManagers(*edges::SystemProcessRunner());
  // Absent managers are listed too, only with a false flag: with pacman and snap linked, the first
  // three entries are unavailable. The order matters, because the first usable manager is the one
  // that installs node.
  std::vector<PackageManager> expected = {{"Apt", "apt-get", false},
                                          {"Dnf", "dnf", false},
                                          {"Yum", "yum", false},
                                          {"Pacman", "pacman", true},
                                          {"Snap", "snap", true}};
  // The loop indexes managers by the expected size, so a different size has to end the test here.
  ASSERT_EQ(managers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(managers[i].name, expected[i].name);
    EXPECT_EQ(managers[i].command, expected[i].command);
    EXPECT_EQ(managers[i].available, expected[i].available) << expected[i].name;
  }
}

TEST_F(NodeInstallTest, PresentNodeNeedsNothing) {
  // A manager and sudo are linked as well, so an install would be possible and the empty log shows
  // that none was tried. Node itself is not started either: finding it is enough.
  Link({"node", "apt-get", "sudo"});
  ASSERT_TRUE(Accepting().EnsureNode(Context::Background()));
  EXPECT_TRUE(plans_.empty());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(NodeInstallTest, SkippedInstallFailsWithoutRunningAnything) {
  Link({"apt-get", "sudo"});
  // Everything needed for an install is linked, so the refusal comes from the skip option alone,
  // before the confirmer is asked.
  auto outcome = Accepting(true).EnsureNode(Context::Background());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "node não está instalado");
  EXPECT_TRUE(plans_.empty());
  EXPECT_TRUE(Calls().empty());
}

struct ManagerCase {
  std::vector<std::string> present;
  std::string method;
  std::vector<std::string> runs;  // logged without the elevation
};

TEST_F(NodeInstallTest, FirstAvailableManagerInstallsNode) {
  const std::vector<ManagerCase> cases = {
      {{"apt-get", "dnf", "pacman"}, "Apt", {"apt-get update", "apt-get install -y nodejs npm"}},
      {{"dnf", "yum", "pacman", "snap"}, "Dnf", {"dnf install -y nodejs npm"}},
      {{"yum", "pacman"}, "Yum", {"yum install -y nodejs npm"}},
      {{"pacman", "snap"}, "Pacman", {"pacman -S --noconfirm nodejs npm"}},
  };
  for (const ManagerCase& c : cases) {
    // Each case has its own folder, search path and log, so programs linked for an earlier case
    // are not found and the log starts empty. The newest override is in force, and the fixture
    // undoes them in reverse order.
    std::string folder = root() / ("managers-" + c.method);
    LinkInto(folder, c.present);
    LinkInto(folder, {"sudo"});
    Set("PATH", folder);
    Set("FAKE_LOG", folder + "/calls.log");
    // Cleared so that the size check below counts the plans of this case alone.
    plans_.clear();

    auto outcome = Accepting().EnsureNode(Context::Background());
    ASSERT_TRUE(outcome) << c.method << ": " << outcome.error().message();
    ASSERT_EQ(plans_.size(), 1u) << c.method;
    EXPECT_EQ(plans_[0].method, c.method);
    EXPECT_TRUE(plans_[0].commands[0].starts_with("sudo ")) << "plans always show sudo";

    // The fake sudo logs its own call and the program it starts logs another. For Dnf a normal
    // user therefore leaves "sudo dnf install -y nodejs npm" followed by "dnf install -y nodejs
    // npm", and root leaves only the second.
    std::vector<std::string> expected;
    for (const std::string& run : c.runs) {
      if (::geteuid() != 0) expected.push_back("sudo " + run);
      expected.push_back(run);
    }
    // Calls() reads the log in the root folder, but this case logs into its own folder, so the
    // file is read here. The text from the tab on is dropped in the same way.
    std::vector<std::string> calls;
    std::ifstream log(folder + "/calls.log");
    for (std::string line; std::getline(log, line);) calls.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(calls, expected) << c.method;
  }
}

TEST_F(NodeInstallTest, RootRunsThePackageManagerWithoutSudo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Link({"apt-get", "sudo"});
  ASSERT_TRUE(Accepting().EnsureNode(Context::Background()));
  ASSERT_EQ(plans_.size(), 1u);
  // The plan still shows sudo while the log holds the bare commands: for root the elevation is
  // dropped when running, not when planning.
  EXPECT_EQ(plans_[0].commands, (std::vector<std::string>{"sudo apt-get update", "sudo apt-get install -y nodejs npm"}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"apt-get update", "apt-get install -y nodejs npm"}));
}

TEST_F(NodeInstallTest, InstalledNodeIsFoundByTheNextLookup) {
  Link({"apt-get", "sudo"});
  // PATH was set to bin() alone, so node installed in this folder is found only if the lookup
  // reaches beyond that starting path.
  Set("FAKE_PM_BIN_DIR", home() + "/.local/bin");
  ASSERT_TRUE(Accepting().EnsureNode(Context::Background()));
  EXPECT_TRUE(utils::CommandExists("node"));
  EXPECT_TRUE(utils::CommandExists("npm"));
  // The first call left its plan here. After clearing, a new entry could only come from the second
  // call.
  plans_.clear();
  ASSERT_TRUE(Accepting().EnsureNode(Context::Background()));
  EXPECT_TRUE(plans_.empty()) << "a second call installs nothing";
}

// Snap is detected as a manager, but it is not accepted for installing Node. The refusal comes
// before any plan or process.
TEST_F(NodeInstallTest, OnlySnapIsNoSupportedManager) {
  Link({"snap", "sudo"});
  auto outcome = Accepting().EnsureNode(Context::Background());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "nenhum gerenciador de pacotes suportado foi encontrado para instalar Node.js");
  EXPECT_TRUE(plans_.empty());
  EXPECT_TRUE(Calls().empty());
}

TEST_F(NodeInstallTest, FailedUpdateStopsBeforeInstall) {
  Link({"apt-get", "sudo"});
  Set("FAKE_APT_GET_FAIL_ON", "update");
  // Set although nothing should be installed: if the install ran after all, node would land where
  // the last check looks for it.
  Set("FAKE_PM_BIN_DIR", home() + "/.local/bin");
  auto outcome = Accepting().EnsureNode(Context::Background());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "exit status 1");
  // Apt needs two commands, and the update being the last logged call shows that the install was
  // never started.
  EXPECT_EQ(Calls().back(), "apt-get update");
  for (const std::string& call : Calls()) EXPECT_EQ(call.find("install"), std::string::npos) << call;
  EXPECT_NE(err_.str().find("falha simulada em update"), std::string::npos) << "stderr reaches the runner";
  EXPECT_FALSE(utils::CommandExists("node"));
}

TEST_F(NodeInstallTest, FailedInstallIsReportedAndNothingIsInstalled) {
  Link({"dnf", "sudo"});
  // Dnf has a single command, and its exit code has to reach the error message unchanged, through
  // sudo as well for a normal user.
  Set("FAKE_DNF_EXIT", "3");
  Set("FAKE_PM_BIN_DIR", home() + "/.local/bin");
  auto outcome = Accepting().EnsureNode(Context::Background());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "exit status 3");
  EXPECT_FALSE(utils::CommandExists("node"));
}

TEST_F(NodeInstallTest, FailingSudoFailsTheInstall) {
  if (::geteuid() == 0) GTEST_SKIP() << "root never uses sudo";
  Link({"apt-get", "sudo"});
  Set("FAKE_SUDO_EXIT", "1");
  auto outcome = Accepting().EnsureNode(Context::Background());
  ASSERT_FALSE(outcome);
  // Only the sudo line is logged: the fake sudo failed without starting apt-get, and the failed
  // update kept the install from running.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"sudo apt-get update"}));
}

TEST_F(NodeInstallTest, NotRootWithoutSudoNamesTheManager) {
  if (::geteuid() == 0) GTEST_SKIP() << "root needs no sudo";
  // A manager without sudo is of no use to a normal user. The error names the command, yum, rather
  // than the label Yum, and nothing is started.
  Link({"yum"});
  auto outcome = Accepting().EnsureNode(Context::Background());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(),
            "permissões elevadas são necessárias para executar yum; rode `sudo zelvo init` ou instale manualmente");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(NodeInstallTest, RefusedOrFailedConfirmationRunsNothing) {
  // Three ways for a confirmation to stop an install: an answer of false becomes a cancellation
  // naming Node.js, an error from the confirmer comes back unchanged, and without a confirmer the
  // installer reports that an interactive one is needed.
  Link({"apt-get", "sudo"});
  Installer declining = NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                                       {false, true, false, [](const InstallPlan&) { return Result<bool>(false); }});
  auto declined = declining.EnsureNode(Context::Background());
  ASSERT_FALSE(declined);
  EXPECT_EQ(declined.error().message(), "instalação cancelada: Node.js");

  Installer failing =
      NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(),
                     {false, true, false, [](const InstallPlan&) { return Result<bool>(Fail("entrada encerrada")); }});
  auto failed = failing.EnsureNode(Context::Background());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "entrada encerrada");

  Installer unattended =
      NewWithOptions(edges::NewRunner(edges::SystemProcessRunner(), &out_, &err_), edges::Environment::FromProcess(), {false, false, true, nullptr});
  auto refused = unattended.EnsureNode(Context::Background());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "confirmação interativa necessária para instalar Node.js");
  // All three installers write to the same log, so this one check covers them together.
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace zelvo::installer
