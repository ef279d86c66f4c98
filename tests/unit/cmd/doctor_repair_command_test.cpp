// doctor and repair run in-process on a home and project of their own; the
// runner answers for the programs a prepared machine has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/provisioning.hpp"
#include "cmd/doctor_repair.hpp"
#include "config/project_file.hpp"
#include "fake_edges.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeEdges;
using testing::FakeRunner;

// Splits text into lines without their line ends. A final newline adds no empty line, so "a\nb\n"
// gives two entries and the count of rows below is exact.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each Doctor or Repair call builds its own fakes, so what one run leaves for the next is on disk,
// in the project and vault folders. That is why a test can repair, damage a folder and then ask
// doctor about it.
class DoctorRepairCommandTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    // The base class goes first because the save below uses members inherited from it. If the save
    // fails, the fatal assertion keeps the test body from running on a project without its
    // configuration.
    TempHomeTest::SetUp();
    ASSERT_TRUE(config::SaveProject(plain_, project_, DefaultTestSetup()));
  }

  // node, npm (every package listed as installed), both runtimes, Obsidian
  // and apt, less the ones named.
  void InstallPrograms(FakeRunner& runner, const std::vector<std::string>& absent = {}) {
    // The second value of each pair is the output the fake runner gives for that program; it is
    // empty where no version text is supplied.
    const std::vector<std::pair<std::string, std::string>> programs = {
        {"node", "v20.11.0\n"}, {"npm", ""},       {"claude", "2.0.0 (Claude Code)\n"},
        {"codex", "codex-cli 0.50.0\n"}, {"obsidian", ""}, {"apt-get", ""}};
    for (const auto& [name, version] : programs) {
      // Names are compared exactly, so {"codex"} leaves the other five programs installed and a
      // name outside the list changes nothing.
      if (std::find(absent.begin(), absent.end(), name) == absent.end()) runner.Install(name, {.out = version});
    }
  }

  // Keeps the output next to the result, so a failed assertion can print what the command wrote.
  struct Ran {
    Result<void> result;
    std::string out;
  };

  // The output is copied out of the stream before the local fakes are destroyed, so the returned
  // value does not depend on them.
  Ran Doctor(const std::vector<std::string>& absent = {}) {
    FakeEdges fakes(NoNetwork, environment_);
    InstallPrograms(*fakes.runner, absent);
    Result<void> result = RunDoctor(fakes.Get(), project_, {});
    return {std::move(result), fakes.out.str()};
  }

  // Runs with every program of the list present, so an absent program is a matter for Doctor
  // alone.
  Ran Repair() {
    FakeEdges fakes(NoNetwork, environment_);
    InstallPrograms(*fakes.runner);
    Result<void> result = RunRepair(fakes.Get(), project_, {});
    return {std::move(result), fakes.out.str()};
  }

  // Answers each request with an error, which keeps the runs off the network and their results the
  // same on any machine.
  static Result<utils::HttpAnswer> NoNetwork(const Context&, const utils::HttpRequest&, const utils::HttpOptions&) {
    return Fail("sem rede no teste");
  }
};

TEST_F(DoctorRepairCommandTest, DoctorAnswersEveryRowOKOnARepairedProject) {
  // SetUp saves only the configuration. Repair has to come first so that doctor finds the rest of
  // the project in place.
  const Ran repair = Repair();
  ASSERT_TRUE(repair.result) << repair.result.error().message() << "\n" << repair.out;

  const Ran doctor = Doctor();
  ASSERT_TRUE(doctor.result) << doctor.result.error().message() << "\n" << doctor.out;
  const std::vector<std::string> rows = LinesOf(doctor.out);
  EXPECT_EQ(rows.size(), 18u) << doctor.out;
  // Only the package managers a system with apt does not use are skipped.
  EXPECT_THAT(rows, Each(AnyOf(EndsWith(" OK"), EndsWith(" SKIP - não usado neste sistema (Apt)")))) << doctor.out;
  EXPECT_THAT(rows, Contains("Obsidian Vault.......... OK"));
  EXPECT_THAT(rows, Contains("Zelvo Config............ OK"));
}

TEST_F(DoctorRepairCommandTest, AMissingRuntimeIsMissingWithItsFix) {
  // Repair ran with codex present, and only the doctor run after it lacks the program. One missing
  // row is enough to make the whole command fail, while the other runtime still reports OK.
  ASSERT_TRUE(Repair().result);
  const Ran doctor = Doctor({"codex"});
  ASSERT_FALSE(doctor.result);
  EXPECT_EQ(doctor.result.error().message(), "doctor encontrou itens ausentes");
  EXPECT_THAT(LinesOf(doctor.out),
              Contains("Codex................... MISSING - como resolver: `sudo npm install -g @openai/codex` ou "
                       "`sudo zelvo repair --install-tools`"));
  EXPECT_THAT(LinesOf(doctor.out), Contains("Claude.................. OK"));
}

TEST_F(DoctorRepairCommandTest, RepairRecreatesAMissingVaultFolderAndKeepsTheNotes) {
  ASSERT_TRUE(Repair().result);
  const std::string note = vault_ + "/Knowledge/minha-nota.md";
  testing::WriteAll(note, "minha nota\n");
  // The folder removed is not the one that holds the note, so the test can tell recreating what is
  // missing from rewriting the whole vault.
  std::filesystem::remove_all(vault_ + "/AI/Decisions");
  EXPECT_THAT(LinesOf(Doctor().out), Contains("Vault................... MISSING - como resolver: `zelvo repair`"));

  const Ran repair = Repair();
  ASSERT_TRUE(repair.result) << repair.result.error().message();
  EXPECT_THAT(repair.out, HasSubstr("Repairing Vault structure...\n"));
  EXPECT_THAT(repair.out, EndsWith("Repair complete.\n"));
  EXPECT_TRUE(std::filesystem::is_directory(vault_ + "/AI/Decisions"));
  EXPECT_EQ(testing::ReadAll(note), "minha nota\n");
  // A new run confirms the repair from the state on disk and not just from the messages repair
  // printed.
  const Ran doctor = Doctor();
  EXPECT_TRUE(doctor.result) << doctor.out;
  EXPECT_THAT(doctor.out, Not(HasSubstr("MISSING")));
}

}  // namespace
}  // namespace zelvo::cmd
