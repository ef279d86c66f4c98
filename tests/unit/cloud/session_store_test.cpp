/*
 * Checks where the cloud session is stored and how it is written, read back, cleared and
 * conditionally saved. Each test works in its own temporary folder, and the environment is passed
 * as a value, so the variables that choose the path are set without touching the process. Tests
 * prepare the file by hand or through SaveSession, then look at the disk or at what LoadSession
 * returns. Loading separates two failures that callers must tell apart: no login at all, reported
 * as ErrNoSession, and a file that exists but cannot be used.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/session_store.hpp"
#include "cloud_test_support.hpp"

namespace zelvo::cloud {
namespace {

using testing::ModeOf;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The order of the members matters: path is built from dir and environment from path, and members
// are initialised in the order they are declared. The state/cloud folders do not exist at first,
// so a save has to create them.
class SessionStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "state/cloud/session.json";
  // No ZELVO_CLOUD_API_URL: an empty address means the built-in one.
  edges::Environment environment{edges::Environment::Variables{{"ZELVO_CLOUD_SESSION_FILE", path}}};
};

// Some values are deliberately not in their stored form. Saving drops the final slash of the
// address, turns the empty token type into "Bearer" and omits the empty user name.
Session Sample() {
  return Session{.base_url = "http://127.0.0.1:9/api/v1/",
                 .access_token = "at",
                 .refresh_token = "rt",
                 .token_type = "",
                 .user = {.id = "u1", .name = "", .email = "ana@x.io"}};
}

TEST_F(SessionStoreTest, PathComesFromTheEnvironmentOrTheConfigurationFolder) {
  EXPECT_EQ(*SessionPath(environment), path);
  const std::string here = std::filesystem::current_path().string();
  // The value is trimmed, resolved against the current folder and normalised, so "sub/.."
  // disappears from the result.
  EXPECT_EQ(*SessionPath(environment.With("ZELVO_CLOUD_SESSION_FILE", "  sub/../s.json ")), here + "/s.json");

  // A variable holding just spaces counts as unset, which opens the way to the fallbacks below.
  const edges::Environment blank = environment.With("ZELVO_CLOUD_SESSION_FILE", "  ");
  EXPECT_EQ(*SessionPath(blank.With("XDG_CONFIG_HOME", dir / "xdg")), dir / "xdg/Zelvo Ruvek/cloud-session.json");
  EXPECT_EQ(*SessionPath(blank.With("HOME", dir / "home")), dir / "home/.config/Zelvo Ruvek/cloud-session.json");
  // A relative XDG_CONFIG_HOME is refused; the home folder is used instead.
  EXPECT_EQ(*SessionPath(blank.With("XDG_CONFIG_HOME", "relative").With("HOME", dir / "home")),
            dir / "home/.zelvo/cloud-session.json");
  // With no session file, configuration folder or home to go by, there is no path to offer, and
  // the error names HOME so the user knows what to set.
  auto missing = SessionPath(blank);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("HOME"), std::string::npos);
}

TEST_F(SessionStoreTest, SavesPrivatelyInKeyOrderWithOneFinalNewline) {
  ASSERT_TRUE(SaveSession(environment, Sample()));
  // The file holds tokens, so no one but its owner may read it. The folders created on the way get
  // 0700 for the same reason, at both levels.
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(dir / "state/cloud"), 0700u);
  EXPECT_EQ(ModeOf(dir / "state"), 0700u);

  const std::string text = ReadAll(path);
  ASSERT_TRUE(text.ends_with("}\n"));
  EXPECT_FALSE(text.ends_with("\n\n"));
  // An ordered parse keeps the keys as they stand in the file; a parser that sorted them would
  // hide a change of order.
  auto parsed = utils::ParseOrderedJSON(text);
  ASSERT_TRUE(parsed);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"base_url", "access_token", "refresh_token", "token_type", "user",
                                            "updated_at"}));
  EXPECT_EQ((*parsed)["base_url"], "http://127.0.0.1:9/api/v1");
  EXPECT_EQ((*parsed)["token_type"], "Bearer");
  EXPECT_EQ(utils::DumpJSON((*parsed)["user"]), R"({"id":"u1","email":"ana@x.io"})");
  // The time depends on the clock, so the test asks just that there is one.
  EXPECT_FALSE((*parsed)["updated_at"].get<std::string>().empty());
  EXPECT_NE(text.find("\n  \"access_token\": \"at\",\n"), std::string::npos) << text;
}

TEST_F(SessionStoreTest, SavingTightensAnExistingFileAndKeepsItsFolder) {
  // The modes are set explicitly after creation, so the starting point does not depend on the
  // umask of whoever runs the test.
  WriteAll(path, "{}");
  ::chmod(path.c_str(), 0644);
  ::chmod((dir / "state").c_str(), 0755);
  ASSERT_TRUE(SaveSession(environment, Sample()));
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(dir / "state"), 0755u) << "existing folders are not changed";
}

// ZELVO_CLOUD_SESSION_FILE naming a folder (the user's home, say) must not
// lock the user out of it.
TEST_F(SessionStoreTest, OnlyARegularFileHasItsModeChanged) {
  // Makes a folder at the very path of the session file. A mode of 0600 there would take away the
  // search permission and make its contents unreachable, which is why the mode must still be 0755
  // after the refusal.
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), 0755);
  auto saved = SaveSession(environment, Sample());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), "salvar sessão Zelvo Cloud: " + path + " não é um arquivo comum");
  EXPECT_EQ(ModeOf(path), 0755u);
}

TEST_F(SessionStoreTest, LoadsWhatWasSaved) {
  ASSERT_TRUE(SaveSession(environment, Sample()));
  auto loaded = LoadSession(environment);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // The address comes back without the slash that Sample() gives it, because it was normalised on
  // the way.
  EXPECT_EQ(loaded->base_url, "http://127.0.0.1:9/api/v1");
  EXPECT_EQ(loaded->access_token, "at");
  EXPECT_EQ(loaded->refresh_token, "rt");
  EXPECT_EQ(loaded->user.email, "ana@x.io");
}

TEST_F(SessionStoreTest, ReportsAMissingLogin) {
  auto missing = LoadSession(environment);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), ErrNoSession));
  EXPECT_EQ(missing.error().message(), "sessao Zelvo Cloud nao encontrada");

  // Blank tokens amount to no login, even though the file is well formed and names a user and an
  // address.
  WriteAll(path, R"({"base_url":"http://x/api/v1","access_token":"  ","refresh_token":"","user":{"id":"u"}})");
  auto blank = LoadSession(environment);
  ASSERT_FALSE(blank);
  EXPECT_TRUE(Is(blank.error(), ErrNoSession));
}

TEST_F(SessionStoreTest, AnEmptyBaseURLLoadsAsTheDefault) {
  WriteAll(path, R"({"base_url":"","access_token":"at"})");
  auto loaded = LoadSession(environment);
  ASSERT_TRUE(loaded);
  // Only the ending is checked, so the test holds whatever the built-in address is. The next line
  // shows that an address from the environment takes its place and also gains /api/v1.
  EXPECT_TRUE(loaded->base_url.ends_with("/api/v1"));
  EXPECT_EQ(LoadSession(environment.With("ZELVO_CLOUD_API_URL", "http://10.0.0.1:1"))->base_url, "http://10.0.0.1:1/api/v1");
}

TEST_F(SessionStoreTest, ACorruptFileIsAnErrorAndStays) {
  // Covers truncated text, plain text, wrong types, and text after a complete object. 1e400 is
  // valid JSON syntax but too large for a double, and 50000 open brackets would exhaust the stack
  // of a parser that recurses without a limit.
  for (const std::string& corrupt : {std::string("{\"access_token\": "), std::string("not json"),
                                    std::string(R"({"access_token": 7})"), std::string(R"({"user": "ana"})"),
                                    std::string(R"({"access_token":"a"} trailing)"),
                                    std::string(R"({"access_token": "a", "n": 1e400})"), std::string(50000, '[')}) {
    SCOPED_TRACE(corrupt);
    WriteAll(path, corrupt);
    auto loaded = LoadSession(environment);
    ASSERT_FALSE(loaded);
    // Reporting these as a missing login would hide the damage from the user.
    EXPECT_FALSE(Is(loaded.error(), ErrNoSession));
    EXPECT_NE(loaded.error().message().find("sessão Zelvo Cloud inválida"), std::string::npos)
        << loaded.error().message();
    // Loading must leave the file untouched, so its contents can still be examined or recovered.
    EXPECT_EQ(ReadAll(path), corrupt);
  }
}

TEST_F(SessionStoreTest, ClearRemovesTheFileAndToleratesItsAbsence) {
  ASSERT_TRUE(SaveSession(environment, Sample()));
  ASSERT_TRUE(ClearSession(environment));
  EXPECT_FALSE(std::filesystem::exists(path));
  // Clearing twice succeeds: the goal is that no session remains, and that already holds.
  EXPECT_TRUE(ClearSession(environment));
}

TEST_F(SessionStoreTest, SavesAChangedSessionOnly) {
  Session before = Sample();
  EXPECT_FALSE(SaveSessionIfChanged(environment, before, before));
  EXPECT_FALSE(std::filesystem::exists(path));

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(Session&);
  };
  const Case cases[] = {
      {"access token", [](Session& s) { s.access_token = "new"; }},
      {"refresh token", [](Session& s) { s.refresh_token = "new"; }},
      {"base URL", [](Session& s) { s.base_url = "http://other/api/v1"; }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Without this, the file saved by the previous case would satisfy the existence check of the
    // next one.
    std::filesystem::remove(path);
    Session after = before;
    test.change(after);
    EXPECT_TRUE(SaveSessionIfChanged(environment, before, after));
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  // A new user name alone does not cause a save; the tokens and the address do.
  Session renamed = before;
  renamed.user.name = "Outra";
  std::filesystem::remove(path);
  EXPECT_FALSE(SaveSessionIfChanged(environment, before, renamed));
}

TEST_F(SessionStoreTest, AFailedSaveIsReported) {
  // A regular file stands where the folder "state" is needed, so the folders cannot be created,
  // even when the tests run as root.
  WriteAll(dir / "state", "a file where the folder should be");
  auto saved = SaveSession(environment, Sample());
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message().find("state"), std::string::npos) << saved.error().message();
}

// Only a regular file of sane size is read as a session: a FIFO is not
// waited on, and a link to an endless device is an error, not an exhausted
// memory.
TEST_F(SessionStoreTest, OnlyARegularFileOfSaneSizeIsRead) {
  std::filesystem::create_directories(dir / "state/cloud");
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  };
  // The huge case is valid JSON of kMaxSessionFileBytes plus 19 bytes, 17 before the token and 2
  // after it, so size is the one reason to refuse it.
  const std::vector<Case> cases = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "não é um arquivo comum"},
      {"/dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "não é um arquivo comum"},
      {"folder", [&] { std::filesystem::create_directory(path); }, "não é um arquivo comum"},
      {"huge", [&] { WriteAll(path, "{\"access_token\":\"" + std::string(kMaxSessionFileBytes, 'a') + "\"}"); },
       "passa do limite de"},
  };
  for (const auto& c : cases) {
    // Removes whatever the last case left, folder or link; a symbolic link is removed itself, not
    // what it points to.
    std::filesystem::remove_all(path);
    c.make();
    const auto started = std::chrono::steady_clock::now();
    auto loaded = LoadSession(environment);
    // Opening a FIFO with no writer can block, and /dev/zero never ends, so a correct error that
    // comes late still counts as a failure.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_NE(loaded.error().message().find("ler sessão Zelvo Cloud: "), std::string::npos) << c.name;
    EXPECT_NE(loaded.error().message().find(c.error), std::string::npos) << loaded.error().message();
  }
}

// A refreshed session that cannot be stored is said, not dropped: its
// refresh token is spent, so the next run will need a login.
TEST_F(SessionStoreTest, AChangedSessionThatCannotBeStoredIsReported) {
  WriteAll(dir / "state", "a file where the folder should be");
  Session before = Sample();
  Session after = before;
  after.refresh_token = "rt-2";
  std::vector<std::string> reported;
  // The result is true although nothing was stored: it says that the session changed, not that the
  // save worked. The failure reaches the caller through the callback alone.
  EXPECT_TRUE(SaveSessionIfChanged(environment, before, after, [&](const Error& reason) {
    reported.push_back(UnsavedSessionWarning(reason));
  }));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(reported[0].starts_with("aviso: a sessão Zelvo Cloud renovada não pôde ser salva ("));
  EXPECT_TRUE(reported[0].ends_with("); a próxima execução precisará de `zelvo login`")) << reported[0];
  // Nothing changed: nothing tried, nothing reported.
  EXPECT_FALSE(SaveSessionIfChanged(environment, before, before, [&](const Error&) { reported.push_back("?"); }));
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace zelvo::cloud
