// Registering vaults in obsidian.json: new and refreshed entries, ids that
// collide, members that are not ours, links, and every way a registration
// can fail without touching the registry.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "obsidian/registration.hpp"
#include "obsidian/vault_id.hpp"
#include "test_support.hpp"

namespace zelvo::obsidian {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::ReadDisk;
using testing::ScopedEnv;
using testing::WriteDisk;
using Json = nlohmann::json;

// Wall-clock time in milliseconds, the unit of the ts member, so the two can be compared directly.
std::int64_t NowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The registry folder does not exist until a registration creates it.
class RegistrationTest : public testing::TempDirTest {
 protected:
  // The vault folder has to exist because registration refuses a missing one. The override
  // variable comes last, once config_dir_ has its value, and keeps the tests away from a real
  // registry.
  void SetUp() override {
    TempDirTest::SetUp();
    config_dir_ = root_ + "/config/obsidian";
    registry_ = config_dir_ + "/obsidian.json";
    vault_ = root_ + "/Vault";
    fs::create_directories(vault_);
    env_.emplace(std::map<std::string, std::optional<std::string>>{{"ZELVO_OBSIDIAN_CONFIG_DIR", config_dir_}});
  }
  void TearDown() override {
    // Ends the override before the base class takes down the folder it points to.
    env_.reset();
    TempDirTest::TearDown();
  }

  // Parsing throws on malformed text, which fails the test at once.
  Json Registry() const { return Json::parse(ReadDisk(registry_)); }

  // A failed ASSERT leaves just this helper, so the calling test goes on and its later checks run
  // too.
  void Register(const std::string& path) {
    auto registered = EnsureVaultConfigured(edges::Environment::FromProcess(), path);
    ASSERT_TRUE(registered.has_value()) << registered.error().message();
  }

  std::string config_dir_;
  std::string registry_;
  std::string vault_;
  // Optional because it can be built only in SetUp, when the temporary path is known.
  std::optional<ScopedEnv> env_;
};

TEST_F(RegistrationTest, ANewRegistryIsCreatedWithItsFolderInTheFileForm) {
  // The time is taken on both sides of the call, so ts can be checked without knowing its exact
  // value.
  const std::int64_t before = NowMillis();
  Register(vault_);
  const std::int64_t after = NowMillis();

  const Json registry = Registry();
  const std::int64_t ts = registry["vaults"][VaultID(vault_)]["ts"].get<std::int64_t>();
  EXPECT_GE(ts, before);
  EXPECT_LE(ts, after);
  // The expected text takes ts from the file, as its range is already checked. This leaves the
  // indent, the member order and the last line feed to compare.
  const std::string expected = "{\n"
                               "  \"vaults\": {\n"
                               "    \"" + VaultID(vault_) + "\": {\n"
                               "      \"open\": true,\n"
                               "      \"path\": \"" + vault_ + "\",\n"
                               "      \"ts\": " + std::to_string(ts) + "\n"
                               "    }\n"
                               "  }\n"
                               "}\n";
  EXPECT_EQ(ReadDisk(registry_), expected);

  struct stat info {};
  ASSERT_EQ(::stat(registry_.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits together with setuid, setgid and
  // sticky.
  EXPECT_EQ(info.st_mode & 07777, 0644);
  EXPECT_EQ(fs::directory_iterator(config_dir_)->path(), fs::path(registry_));  // no temporary left behind
}

// The stored path ends in a slash and the first call adds spaces around its path. Both must be
// reduced to the same form before they are compared, or a second entry would appear.
TEST_F(RegistrationTest, RegisteringTwiceKeepsOneEntryAndRefreshesIt) {
  const std::string id = VaultID(vault_);
  WriteDisk(registry_, Json{{"vaults", {{id, {{"path", vault_ + "/"}, {"ts", 1}, {"open", false},
                                               {"extra", "mantido"}}}}}}.dump());

  Register("  " + vault_ + "  ");
  Register(vault_);

  const Json vaults = Registry()["vaults"];
  ASSERT_EQ(vaults.size(), 1u);
  const Json& entry = vaults[id];
  EXPECT_EQ(entry["path"], vault_);  // rewritten in the normalised form
  EXPECT_GT(entry["ts"].get<std::int64_t>(), 1);
  EXPECT_EQ(entry["open"], true);
  // The entry is updated member by member, not rebuilt, so a member the registration does not know
  // survives.
  EXPECT_EQ(entry["extra"], "mantido");
}

// The search goes by path, not by key. Looking up just the computed id would miss this entry and
// add a second one.
TEST_F(RegistrationTest, AnExistingEntryIsFoundWhateverItsId) {
  WriteDisk(registry_, Json{{"vaults", {{"0123456789abcdef", {{"path", vault_}, {"ts", 5}, {"open", true}}}}}}.dump());
  Register(vault_);
  const Json vaults = Registry()["vaults"];
  ASSERT_EQ(vaults.size(), 1u);
  EXPECT_GT(vaults["0123456789abcdef"]["ts"].get<std::int64_t>(), 5);
}

// The id ignores letter case but the path comparison does not. The three paths share one hash, so
// the first gets the plain id, the second the id with "2" and the third with "3". The test needs a
// file system that tells the three folders apart.
TEST_F(RegistrationTest, PathsThatDifferInCaseAreTwoVaultsWithSuffixedIds) {
  const std::string lower = root_ + "/vault";
  const std::string upper = root_ + "/VAULT";
  fs::create_directories(lower);
  fs::create_directories(upper);

  Register(vault_);
  Register(lower);
  Register(upper);

  const std::string id = VaultID(vault_);
  ASSERT_EQ(VaultID(lower), id);
  const Json vaults = Registry()["vaults"];
  ASSERT_EQ(vaults.size(), 3u);
  EXPECT_EQ(vaults[id]["path"], vault_);
  EXPECT_EQ(vaults[id + "2"]["path"], lower);
  EXPECT_EQ(vaults[id + "3"]["path"], upper);
}

TEST_F(RegistrationTest, MembersThatAreNotOursAreKept) {
  // The number under "estranho" is no vault entry at all; the search must step over it and leave
  // it in place.
  WriteDisk(registry_, R"({"updateDisabled": true, "frame": "hidden", "cli": {"enabled": [1, 2.5, null]},
      "vaults": {"outro": {"path": "/em/outro/lugar", "ts": 17, "open": false, "x": [1]}, "estranho": 3}})");
  Register(vault_);

  Json expected = Json::parse(R"({"updateDisabled": true, "frame": "hidden", "cli": {"enabled": [1, 2.5, null]},
      "vaults": {"outro": {"path": "/em/outro/lugar", "ts": 17, "open": false, "x": [1]}, "estranho": 3}})");
  Json registry = Registry();
  ASSERT_TRUE(registry["vaults"].contains(VaultID(vault_)));
  // Takes out the new entry so that the rest can be compared with the original as a whole.
  registry["vaults"].erase(VaultID(vault_));
  EXPECT_EQ(registry, expected);
}

// A vaults member that is null, a list or a string is replaced by a new object. This leniency
// covers just that member and a null or blank document.
TEST_F(RegistrationTest, RegistriesThatCountAsEmptyGetTheEntry) {
  for (const char* text : {"", "  \n\t", "null", "{}", R"({"vaults": null})", R"({"vaults": [1, 2]})",
                           R"({"vaults": "texto"})"}) {
    WriteDisk(registry_, text);
    Register(vault_);
    const Json vaults = Registry()["vaults"];
    EXPECT_EQ(vaults.size(), 1u) << text;
    EXPECT_EQ(vaults[VaultID(vault_)]["path"], vault_) << text;
  }
}

TEST_F(RegistrationTest, AMalformedRegistryFailsAndStaysAsItWas) {
  // Broken JSON, text after the document, and valid JSON whose top level is a list, a string or a
  // number. Unlike null, these are not treated as empty, because writing would destroy content.
  for (const char* text : {"{", "{\"vaults\": {}} lixo", "[1, 2]", "\"texto\"", "42"}) {
    WriteDisk(registry_, text);
    auto registered = EnsureVaultConfigured(edges::Environment::FromProcess(), vault_);
    ASSERT_FALSE(registered.has_value()) << text;
    EXPECT_THAT(registered.error().message(), StartsWith("configuração do Obsidian inválida em " + registry_ + ": "))
        << text;
    EXPECT_EQ(ReadDisk(registry_), text);
    // The query has no way to report an error, so an unreadable registry counts as not configured.
    EXPECT_FALSE(IsVaultConfigured(edges::Environment::FromProcess(), vault_)) << text;
  }
}

// The write must reach the file behind the link. Replacing the link itself would cut the registry
// off from the user's dotfiles.
TEST_F(RegistrationTest, ALinkedRegistryStaysALinkAndKeepsItsMode) {
  const std::string dotfile = root_ + "/dotfiles/obsidian.json";
  WriteDisk(dotfile, R"({"vaults": {}, "theme": "moonstone"})");
  ::chmod(dotfile.c_str(), 0600);
  fs::create_directories(config_dir_);
  // The link starts in config/obsidian, so two steps up lead to the test folder.
  fs::create_symlink("../../dotfiles/obsidian.json", registry_);

  Register(vault_);

  ASSERT_TRUE(fs::is_symlink(registry_));
  EXPECT_EQ(fs::read_symlink(registry_), "../../dotfiles/obsidian.json");
  const Json registry = Json::parse(ReadDisk(dotfile));
  EXPECT_EQ(registry["theme"], "moonstone");
  EXPECT_EQ(registry["vaults"][VaultID(vault_)]["path"], vault_);
  struct stat info {};
  ASSERT_EQ(::stat(dotfile.c_str(), &info), 0);
  // An existing file keeps its mode; 0644 is what the test for a new registry expects.
  EXPECT_EQ(info.st_mode & 07777, 0600);
}

TEST_F(RegistrationTest, ARelativeVaultPathIsRegisteredAbsolute) {
  // The working directory belongs to the whole process. It is restored before the first ASSERT,
  // which could otherwise leave the test early and pass the change on to later tests.
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  auto registered = EnsureVaultConfigured(edges::Environment::FromProcess(), "./Vault/");
  // Spelled differently from the registered path, so the query must also make its path absolute
  // and clean.
  const bool configured = IsVaultConfigured(edges::Environment::FromProcess(), "Vault");
  fs::current_path(previous);

  ASSERT_TRUE(registered.has_value()) << registered.error().message();
  EXPECT_TRUE(configured);
  EXPECT_EQ(Registry()["vaults"][VaultID(vault_)]["path"], vault_);
}

struct BadVaultPathCase {
  std::string name;
  std::string path;  // "<root>" stands for the test folder
  std::string message;
};

void PrintTo(const BadVaultPathCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter to a fixture that already has a base class, which TestWithParam could not do
// without a second test base.
class BadVaultPathTest : public RegistrationTest, public ::testing::WithParamInterface<BadVaultPathCase> {
 protected:
  std::string Expand(std::string text) const {
    // Each search starts at the beginning again until no mark is left; 6 is the length of
    // "<root>".
    for (auto at = text.find("<root>"); at != std::string::npos; at = text.find("<root>")) text.replace(at, 6, root_);
    return text;
  }
};

// Runs each bad path twice, first with no registry folder and then with an existing registry. The
// first shows that the path is checked before the folder is made, the second that the file keeps
// its bytes.
TEST_P(BadVaultPathTest, FailsWithoutTouchingTheRegistry) {
  const BadVaultPathCase& c = GetParam();
  WriteDisk(root_ + "/nota.md", "não é uma pasta\n");

  auto registered = EnsureVaultConfigured(edges::Environment::FromProcess(), Expand(c.path));
  ASSERT_FALSE(registered.has_value());
  EXPECT_EQ(registered.error().message(), Expand(c.message));
  EXPECT_FALSE(fs::exists(config_dir_));  // not even the folder

  const std::string before = R"({"vaults": {}, "frame": "native"})";
  WriteDisk(registry_, before);
  EXPECT_FALSE(EnsureVaultConfigured(edges::Environment::FromProcess(), Expand(c.path)).has_value());
  EXPECT_EQ(ReadDisk(registry_), before);
}

// Empty and blank paths share one message because white space is trimmed first. A missing folder
// gives the system's own error text, while a plain file has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadVaultPathTest,
    ::testing::Values(BadVaultPathCase{"Empty", "", "caminho do Vault Obsidian é obrigatório"},
                      BadVaultPathCase{"Blank", " \t\n", "caminho do Vault Obsidian é obrigatório"},
                      BadVaultPathCase{"File", "<root>/nota.md", "Vault do Obsidian não é um diretório: <root>/nota.md"},
                      BadVaultPathCase{"Missing", "<root>/sumiu",
                                       "stat <root>/sumiu: No such file or directory"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RegistrationTest, IsVaultConfiguredAnswersOnlyForRegisteredPaths) {
  // A missing registry is an ordinary "no" here, not a failure.
  EXPECT_FALSE(IsVaultConfigured(edges::Environment::FromProcess(), vault_));  // no registry yet
  EXPECT_FALSE(fs::exists(config_dir_));    // and asking creates none

  Register(vault_);
  EXPECT_TRUE(IsVaultConfigured(edges::Environment::FromProcess(), vault_));
  // The query trims spaces and the last slash just as the registration does.
  EXPECT_TRUE(IsVaultConfigured(edges::Environment::FromProcess(), " " + vault_ + "/ "));
  EXPECT_FALSE(IsVaultConfigured(edges::Environment::FromProcess(), root_ + "/vault"));  // letter case matters
  EXPECT_FALSE(IsVaultConfigured(edges::Environment::FromProcess(), root_ + "/Outro"));
  // A blank path gives false here, while registering it is an error.
  EXPECT_FALSE(IsVaultConfigured(edges::Environment::FromProcess(), "   "));
}

TEST_F(RegistrationTest, ARegistryThatCannotBeReadIsAnError) {
  // A folder cannot be read as a file even by root, so this works where taking away permissions
  // might not. It must be reported, not taken for an empty registry.
  fs::create_directories(registry_);  // a folder where the file belongs
  auto registered = EnsureVaultConfigured(edges::Environment::FromProcess(), vault_);
  ASSERT_FALSE(registered.has_value());
  EXPECT_THAT(registered.error().message(), HasSubstr(registry_));
  EXPECT_TRUE(fs::is_directory(registry_));
  EXPECT_FALSE(IsVaultConfigured(edges::Environment::FromProcess(), vault_));
}

}  // namespace
}  // namespace zelvo::obsidian
