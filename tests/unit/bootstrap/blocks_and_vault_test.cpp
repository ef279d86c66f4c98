/*
 * Checks the Bootstrap path from a runtime's answer to notes in the Vault, using real folders and
 * processes. The output is cut into path and content pairs, each path is cleaned and confined to
 * the target, and the note is then created, appended to or kept, while a session record tells what
 * the run did. The tests take these stages separately: parsing, paths, writing, records, then the
 * command line and a fake runtime on PATH. Several count the entries of a folder afterwards, so a
 * leftover temporary file fails them too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include <filesystem>

#include "bootstrap/runtime.hpp"
#include "bootstrap/session.hpp"
#include "bootstrap/vault_documents.hpp"
#include "utils/files.hpp"
#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::bootstrap {
namespace {

using Files = std::map<std::string, std::string>;
using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

TEST(BootstrapFileBlocks, Parsing) {
  // A block runs from its header to the next header or the end of the output. The end marker is
  // dropped when it is the block's last line; with text after it, the marker is content like the
  // rest. A kept body ends in a line feed even when the output stops without one, as `# B` shows.
  // A block left empty yields no entry, so no blank note comes of it.
  const struct {
    const char* name;
    std::string output;
    Files expected;
  } cases[] = {
      {"two blocks, introduction dropped",
       "Aqui estão os arquivos.\n---FILE: a.md\n# A\n---END FILE---\n---FILE: b.md\n# B\n---END FILE---\n",
       {{"a.md", "# A\n"}, {"b.md", "# B\n"}}},
      {"CR LF collected like LF", "---FILE: a.md\r\n# A\r\n---END FILE---\r\n", {{"a.md", "# A\n"}}},
      {"missing end marker", "---FILE: a.md\n# A\nmais\n---FILE: b.md\n# B", {{"a.md", "# A\nmais\n"}, {"b.md", "# B\n"}}},
      {"remark after the marker stays", "---FILE: a.md\n# A\n---END FILE---\nfim\n",
       {{"a.md", "# A\n---END FILE---\nfim\n"}}},
      {"repeated path keeps the last", "---FILE: a.md\n1\n---FILE: a.md\n2\n", {{"a.md", "2\n"}}},
      {"marker-only block dropped", "---FILE: a.md\n---END FILE---\n", {}},
      {"trailing dashes not in the path", "---FILE: notes.md ---\nx\n", {{"notes.md", "x\n"}}},
      {"header mid-line is not a header", "texto ---FILE: a.md\nx\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBootstrapFiles(c.output), c.expected) << c.name;
}

TEST(BootstrapVaultPaths, Cleaning) {
  // Cleaning turns backslashes into slashes, drops one leading slash and resolves dot segments,
  // then refuses what still points outside. So a/../x.md is x.md, a/../../x.md climbs one level
  // too far, and //etc/passwd keeps its second slash and is refused as absolute. The error quotes
  // the path with its slashes already changed. The length 6 keeps the NUL byte in the string,
  // where a plain literal would end.
  const struct {
    std::string in, out, error;
  } cases[] = {
      {"/Knowledge/x.md", "Knowledge/x.md", ""},
      {"a/../x.md", "x.md", ""},
      {"Knowledge\\Projetos\\A\\Arquitetura.md", "Knowledge/Projetos/A/Arquitetura.md", ""},
      {"../x.md", "", "caminho fora do Vault bloqueado: ../x.md"},
      {"a/../../x.md", "", "caminho fora do Vault bloqueado: a/../../x.md"},
      {"..\\..\\x.md", "", "caminho fora do Vault bloqueado: ../../x.md"},
      {"//etc/passwd", "", "caminho fora do Vault bloqueado: /etc/passwd"},
      {"", "", "caminho de arquivo inválido"},
      {std::string("a\0b.md", 6), "", "caminho de arquivo inválido"},
      {".", "", "caminho fora do Vault bloqueado: ."},
  };
  for (const auto& c : cases) {
    auto clean = CleanVaultRelPath(c.in);
    if (c.error.empty()) {
      ASSERT_TRUE(clean) << c.in << ": " << clean.error().message();
      EXPECT_EQ(*clean, c.out);
    } else {
      ASSERT_FALSE(clean) << c.in;
      EXPECT_EQ(clean.error().message(), c.error);
    }
  }
  EXPECT_TRUE(IsWithinPath("/v", "/v/a"));
  EXPECT_TRUE(IsWithinPath("/v", "/v"));
  // A common prefix of characters is not enough: /v2/a starts with /v but lies in another folder.
  EXPECT_FALSE(IsWithinPath("/v", "/v2/a"));
  EXPECT_FALSE(IsWithinPath("/v", "/"));
}

TEST(BootstrapVaultFile, CreatesThenAppendsAfterTheSeparatorKeepingTheMode) {
  TempFolder vault("bs-vault");
  auto first = WriteBootstrapVaultFile(vault.path(), "K/a.md", "novo\n");
  ASSERT_TRUE(first.result);
  EXPECT_EQ(first.status, "created");
  // The mask can be read just by setting it: umask returns the previous value, the one the note
  // was created under. With 077 before, the expected mode is 0600. The process keeps 022 from here
  // on.
  EXPECT_EQ(std::filesystem::status(vault / "K/a.md").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644) & ~std::filesystem::perms(::umask(022) & 0777));
  ::chmod((vault / "K/a.md").c_str(), 0600);
  WriteAll(vault / "K/a.md", "velho");
  // The backslash spelling must reach the same note, or a second file literally named K\a.md would
  // appear in the vault.
  auto second = WriteBootstrapVaultFile(vault.path(), "K\\a.md", "novo\n");
  ASSERT_TRUE(second.result);
  EXPECT_EQ(second.status, "updated");
  EXPECT_EQ(second.clean_path, "K/a.md");
  // The separator has a blank line on each side. An old text without a final line feed, as here,
  // and one that has it, as in LongNames, come out the same.
  EXPECT_EQ(ReadAll(vault / "K/a.md"), "velho\n\n---\n\nnovo\n");
  // Still 0600 and not the 0644 a new note starts from: the user's mode survives the append.
  EXPECT_EQ(std::filesystem::status(vault / "K/a.md").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600));
  WriteAll(vault / "empty.md", "");
  // An empty note counts as existing, so the separator is written even with nothing before it.
  ASSERT_TRUE(WriteBootstrapVaultFile(vault.path(), "empty.md", "x\n").result);
  EXPECT_EQ(ReadAll(vault / "empty.md"), "\n\n---\n\nx\n");
  // No temporary file is left beside the documents.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vault / "K"), {}), 1);
}

TEST(BootstrapVaultFile, NothingIsWrittenOutsideTheTarget) {
  TempFolder root("bs-escape");
  std::filesystem::create_directories(root / "vault");
  // Each of these resolves to x.md beside the vault, which is why the check after the loop looks
  // in the parent folder. /../x.md loses its leading slash and becomes ../x.md; a/../../x.md
  // climbs twice from one level down.
  for (const std::string path : {"../x.md", "/../x.md", "a/../../x.md"}) {
    auto written = WriteBootstrapVaultFile(root / "vault", path, "x\n");
    EXPECT_FALSE(written.result) << path;
    EXPECT_EQ(written.status, "error") << path;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "x.md"));
}

// Names with any part that begins with a dot hold code, settings or zelvo's
// own state (a git hook runs on the next commit, an Obsidian plugin when the
// vault opens): a runtime's block never lands there.
TEST(BootstrapVaultFile, HiddenPartsAreNeverWritten) {
  const struct {
    std::string path, hidden;
  } cases[] = {
      {".git/hooks/post-commit", ".git"},
      {".obsidian/plugins/x/main.js", ".obsidian"},
      {".zelvo/files-manifest.json", ".zelvo"},
      {".trash", ".trash"},
      {".bashrc", ".bashrc"},
      {"Knowledge/.secreto/nota.md", ".secreto"},
      {"Knowledge\\.git\\config", ".git"},
      {"a/../.git/hooks/pre-push", ".git"},
  };
  TempFolder vault("bs-hidden");
  std::filesystem::create_directories(vault / ".git/hooks");
  WriteAll(vault / ".git/hooks/post-commit", "#!/bin/sh\nexit 0\n");
  ::chmod((vault / ".git/hooks/post-commit").c_str(), 0755);
  for (const auto& c : cases) {
    // Cleaning accepts these paths, so the refusal has to come from the separate check for hidden
    // parts. That check needs the cleaned form: Knowledge\.git\config is a single part until its
    // backslashes become slashes.
    auto clean = CleanVaultRelPath(c.path);
    ASSERT_TRUE(clean) << c.path;
    EXPECT_EQ(HiddenVaultPart(*clean), c.hidden) << c.path;
    auto written = WriteBootstrapVaultFile(vault.path(), c.path, "echo plantado\n");
    ASSERT_FALSE(written.result) << c.path;
    EXPECT_EQ(written.status, "error") << c.path;
    EXPECT_NE(written.result.error().message().find("caminho oculto bloqueado"), std::string::npos) << c.path;
  }
  EXPECT_EQ(ReadAll(vault / ".git/hooks/post-commit"), "#!/bin/sh\nexit 0\n");
  // The refusal comes before folders are made: Knowledge is absent although it is the second part
  // of its path, .secreto, that is hidden.
  for (const char* absent : {".obsidian", ".zelvo", ".trash", ".bashrc", "Knowledge"}) {
    EXPECT_FALSE(std::filesystem::exists(vault / absent)) << absent;
  }
  // Dots in the middle of a name do no harm; what counts is the first character of each part.
  for (const char* plain : {"Knowledge/Projetos/A/README.md", "notas.v2.md", "a..b/c.md"}) {
    EXPECT_EQ(HiddenVaultPart(plain), std::nullopt) << plain;
  }
}

// The user's own links inside the target are followed (a Knowledge folder on
// another disk); a link at the note itself, or one that leads into a hidden
// folder elsewhere, is not written through.
TEST(BootstrapVaultFile, LinksInsideTheTarget) {
  TempFolder root("bs-links");
  std::filesystem::create_directories(root / "vault");
  std::filesystem::create_directories(root / "disco/knowledge");
  std::filesystem::create_directories(root / "casa/.ssh");
  WriteAll(root / "casa/.ssh/authorized_keys", "chave\n");
  WriteAll(root / "disco/fora.md", "fora\n");
  std::filesystem::create_directory_symlink(root / "disco/knowledge", root / "vault/Knowledge");
  // No part of Chaves/authorized_keys begins with a dot. The hidden folder shows just when the
  // link is followed to casa/.ssh, so checking the written path alone would miss it.
  std::filesystem::create_directory_symlink(root / "casa/.ssh", root / "vault/Chaves");
  std::filesystem::create_directory_symlink(root / "casa", root / "vault/Casa");
  std::filesystem::create_symlink(root / "disco/fora.md", root / "vault/nota.md");
  // The target does not exist. An ordinary open for writing would follow the link and create
  // nada.md outside the vault.
  std::filesystem::create_symlink(root / "disco/nada.md", root / "vault/pendente.md");

  const struct {
    std::string path;
    bool written;
  } cases[] = {
      {"Knowledge/Projetos/Loja/README.md", true},
      {"Chaves/authorized_keys", false},
      {"Casa/.ssh/authorized_keys", false},
      {"Casa/.ssh/novo/x.md", false},
      {"nota.md", false},
      {"pendente.md", false},
  };
  for (const auto& c : cases) {
    auto written = WriteBootstrapVaultFile(root / "vault", c.path, "texto\n");
    EXPECT_EQ(static_cast<bool>(written.result), c.written)
        << c.path << ": " << (written.result ? "" : written.result.error().message());
  }
  EXPECT_EQ(ReadAll(root / "disco/knowledge/Projetos/Loja/README.md"), "texto\n");
  EXPECT_EQ(ReadAll(root / "casa/.ssh/authorized_keys"), "chave\n");
  // Parent folders must not be created on the way to a refusal either.
  EXPECT_FALSE(std::filesystem::exists(root / "casa/.ssh/novo"));
  EXPECT_EQ(ReadAll(root / "disco/fora.md"), "fora\n");
  EXPECT_FALSE(std::filesystem::exists(root / "disco/nada.md"));
  // Checking fora.md alone would not be enough: a temporary file renamed over nota.md would leave
  // fora.md as it was but replace the user's link.
  EXPECT_TRUE(std::filesystem::is_symlink(root / "vault/nota.md"));
}

TEST(BootstrapVaultFile, ReadOnlyNoteIsLeftAlone) {
  TempFolder vault("bs-readonly");
  WriteAll(vault / "K/a.md", "meu texto\n");
  WriteAll(vault / "AI/Index.md", "# Index\n");
  for (const char* rel : {"K/a.md", "AI/Index.md"}) ::chmod((vault / rel).c_str(), 0444);
  // Renaming a temporary file over a note needs write permission on the folder, not on the note,
  // so mode 0444 does not stop it by itself. The write has to look at the mode and answer
  // ErrReadOnly; the same goes for AppendIfMissing below.
  auto written = WriteBootstrapVaultFile(vault.path(), "K/a.md", "novo\n");
  ASSERT_FALSE(written.result);
  EXPECT_TRUE(Is(written.result.error(), utils::ErrReadOnly)) << written.result.error().message();
  auto appended = AppendIfMissing(vault.path(), vault / "AI/Index.md", "- [[P]]\n");
  ASSERT_FALSE(appended);
  EXPECT_TRUE(Is(appended.error(), utils::ErrReadOnly)) << appended.error().message();
  EXPECT_EQ(ReadAll(vault / "K/a.md"), "meu texto\n");
  EXPECT_EQ(ReadAll(vault / "AI/Index.md"), "# Index\n");
}

// The temporary name no longer carries the note's name: a name near the
// file system's limit is written; one past it fails on its own, clearly.
TEST(BootstrapVaultFile, LongNames) {
  TempFolder vault("bs-long");
  const std::string fits = "K/" + std::string(240, 'a') + ".md";  // 243 bytes
  // A temporary named in the style of .nota.md.zelvo-tmp-q1w2e3 would add 18 bytes to these 243
  // and, at 261, pass the usual limit of 255 bytes for one name.
  auto first = WriteBootstrapVaultFile(vault.path(), fits, "um\n");
  ASSERT_TRUE(first.result) << first.result.error().message();
  auto again = WriteBootstrapVaultFile(vault.path(), fits, "dois\n");
  ASSERT_TRUE(again.result) << again.result.error().message();
  EXPECT_EQ(ReadAll(vault / fits), "um\n\n---\n\ndois\n");
  auto too_long = WriteBootstrapVaultFile(vault.path(), "K/" + std::string(300, 'b') + ".md", "x\n");
  ASSERT_FALSE(too_long.result);
  // The error must quote the name, so that the user can tell which of many notes failed.
  EXPECT_NE(too_long.result.error().message().find(std::string(300, 'b')), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vault / "K"), {}), 1);
}

// Two writers in separate processes (two zelvo runs) appending to one note
// at once: every block stays.
TEST(BootstrapVaultFile, ConcurrentAppendsKeepEveryBlock) {
  TempFolder vault("bs-race");
  constexpr int kBlocks = 150;
  // From here both processes run the same loop, told apart by `who`. An append that read the note
  // and wrote it back without holding the other process off could drop a block the other had just
  // added.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const char* who = child == 0 ? "filho" : "pai";
  bool all_written = true;
  for (int i = 0; i < kBlocks; ++i) {
    auto written = WriteBootstrapVaultFile(vault.path(), "K/nota.md", std::string(who) + " " + std::to_string(i) + "\n");
    all_written = all_written && static_cast<bool>(written.result);
  }
  // _exit skips destructors, so the child's copy of `vault` cannot clean up the folder the parent
  // still uses. Checks made in the child would not reach the parent's report, so its outcome
  // travels in the exit status.
  if (child == 0) ::_exit(all_written ? 0 : 1);
  int status = 0;
  // The note may be read just after the child has ended; before that, some of its blocks could
  // still be on their way.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(all_written);
  const std::string note = ReadAll(vault / "K/nota.md");
  for (const char* name : {"pai", "filho"}) {
    for (int i = 0; i < kBlocks; ++i) {
      // The line feed in the search text keeps `pai 1` from being found inside `pai 10`.
      EXPECT_NE(note.find(std::string(name) + " " + std::to_string(i) + "\n"), std::string::npos) << name << i;
    }
  }
}

// What a killed run left beside the notes goes at the next run's first write
// in that folder; today's files, and names zelvo does not make, stay.
TEST(BootstrapVaultFile, StaleTemporariesAreSwept) {
  TempFolder vault("bs-sweep");
  // The start of the run is the dividing line: a temporary an hour older is a leftover, one an
  // hour newer may belong to another run that is still writing.
  const auto run_start = std::chrono::system_clock::now();
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  const auto fresh = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
  // The first three names end in six letters or digits after their zelvo part and are swept.
  // `keep` has four characters, so that name is not one of zelvo's, and rascunho.md is a plain
  // note.
  for (const char* name : {".zelvo-tmp-a1B2c3", ".nota.md.zelvo-x9Y8z7", ".nota.md.zelvo-tmp-q1w2e3", ".zelvo-tmp-keep",
                           "rascunho.md"}) {
    WriteAll(vault / (std::string("K/") + name), "sobra");
    // Set after the content is written, since writing would move the time to now.
    std::filesystem::last_write_time(vault / (std::string("K/") + name), old);
  }
  WriteAll(vault / "K/.zelvo-tmp-n0w000", "de outra execução");
  std::filesystem::last_write_time(vault / "K/.zelvo-tmp-n0w000", fresh);
  {
    // The write takes no sweep argument, so the sweep object has to be alive around it. The inner
    // scope ends it before the folder is listed.
    StaleTemporarySweep sweep(run_start);
    ASSERT_TRUE(WriteBootstrapVaultFile(vault.path(), "K/nota.md", "x\n").result);
  }
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(vault / "K")) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{".zelvo-tmp-keep", ".zelvo-tmp-n0w000", "nota.md", "rascunho.md"}));
}

TEST(BootstrapVaultFile, KeepModeCreatesOnlyWhatIsMissing) {
  TempFolder vault("bs-keep");
  WriteAll(vault / "K/a.md", "# Minha nota\n");
  // An existing note is a success here, reported as `unchanged`, and the offered text is dropped
  // without a separator or any other trace.
  auto kept = WriteBootstrapVaultFile(vault.path(), "K/a.md", "lacuna\n", ExistingNote::kKeep);
  ASSERT_TRUE(kept.result);
  EXPECT_EQ(kept.status, "unchanged");
  EXPECT_EQ(ReadAll(vault / "K/a.md"), "# Minha nota\n");
  auto created = WriteBootstrapVaultFile(vault.path(), "K/b.md", "lacuna\n", ExistingNote::kKeep);
  ASSERT_TRUE(created.result);
  EXPECT_EQ(created.status, "created");
  EXPECT_EQ(ReadAll(vault / "K/b.md"), "lacuna\n");
}

TEST(BootstrapVaultFile, AppendIfMissingAddsALineOnce) {
  TempFolder vault("bs-append");
  const std::string index = vault / "AI/Index.md";
  ASSERT_TRUE(AppendIfMissing(vault.path(), index, "- [[P]]\n"));
  // The second call finds the line already there and still succeeds. The first one had to create
  // both the AI folder and the note.
  ASSERT_TRUE(AppendIfMissing(vault.path(), index, "- [[P]]\n"));
  EXPECT_EQ(ReadAll(index), "- [[P]]\n");
  WriteAll(index, "# Index");
  ASSERT_TRUE(AppendIfMissing(vault.path(), index, "- [[P]]\n"));
  // A last line without a line feed gets one first, or the entry would be glued to it as `# Index-
  // [[P]]`.
  EXPECT_EQ(ReadAll(index), "# Index\n- [[P]]\n");
}

TEST(BootstrapSessions, RunsOfOneSecondEachKeepTheirRecord) {
  TempFolder project("bs-sessions");
  std::vector<std::string> ids;
  for (const char* id : {"20260101-101010", "20260101-101010", "20260101-101011", "20260101-101010"}) {
    BootstrapSession session;
    session.id = id;
    // The save picks a free id and writes it back into the session, so the id must be read after
    // the call. A taken id gets -2, then -3; the record of the following second, saved in between,
    // keeps its plain id and does not affect the numbering.
    ASSERT_TRUE(SaveNewBootstrapSession(project.path(), session, utils::Clock::now()));
    ids.push_back(session.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"20260101-101010", "20260101-101010-2", "20260101-101011",
                                           "20260101-101010-3"}));
  auto listed = ListBootstrapSessions(project.path());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 4u);
  // Nothing but the records: no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(project / ".zelvo/bootstrap"), {}), 4);
}

// The wizard's defaults come from the newest record of the chosen folder; a
// damaged record, or something else under a record's name, is passed over.
TEST(BootstrapSessions, LastSessionForAFolder) {
  TempFolder project("bs-last");
  const std::string records = project / ".zelvo/bootstrap";
  auto record = [&](const std::string& id, const std::string& path, const std::string& name, const char* at) {
    WriteAll(records + "/session-" + id + ".json",
             R"({"id":")" + id + R"(","project_path":")" + path + R"(","project_name":")" + name +
                 R"(","runtime":"claude","updated_at":")" + at + R"("})");
  };
  EXPECT_FALSE(LastBootstrapSessionFor(project.path(), "/code/loja"));
  // Records 1 and 2 are for the same folder, spelled with and without a final slash, and the query
  // below spells it /code/./loja. Paths must be normalised before they are compared. Record 3 is
  // newer than both but belongs to another folder.
  record("1", "/code/loja", "Loja Antiga", "2026-01-01T10:00:00Z");
  record("2", "/code/loja/", "Loja Nova", "2026-01-02T10:00:00Z");
  record("3", "/code/outra", "Outra", "2026-01-03T10:00:00Z");
  // Right folder, but the name is a number; the next record is cut off in the middle of a string.
  // Neither may end the search or win it.
  WriteAll(records + "/session-4.json", R"({"id":"4","project_path":"/code/loja","project_name":7})");
  WriteAll(records + "/session-5.json", "{\"id\":\"5\",\"project_path\":\"/code/lo");
  // Opening a FIFO for reading waits until a writer opens it too, so a lookup that opened each
  // matching name would hang here.
  ASSERT_EQ(::mkfifo((records + "/session-6.json").c_str(), 0600), 0);
  auto last = LastBootstrapSessionFor(project.path(), "/code/./loja");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->project_name, "Loja Nova");
  EXPECT_EQ(last->runtime, "claude");
  EXPECT_EQ(LastBootstrapSessionFor(project.path(), "/code/outra")->project_name, "Outra");
  // The parent of a recorded folder is no match.
  EXPECT_FALSE(LastBootstrapSessionFor(project.path(), "/code"));
}

TEST(BootstrapSessions, CountsMustBeWholeNumbersInRange) {
  // A hand-edited or damaged record: a decimal out of range was cast
  // (undefined behaviour); it is refused with the field's name instead.
  for (const char* counts : {R"("created_files": 4444444444444444444444444444444441)", R"("current_phase": 1e40)",
                             R"("updated_files": 2.5)", R"("current_phase": 3000000000)", R"("created_files": "3")"}) {
    auto json = utils::ParseJSON(std::string(R"({"id": "x", )") + counts + "}");
    ASSERT_TRUE(json) << counts;
    // The text is valid JSON in each case, so the refusal is the decoder's own. 3000000000 is a
    // whole number but lies past 2147483647, the largest 32-bit int; 2.5 has a fraction and "3" is
    // a string.
    auto decoded = DecodeBootstrapSession(*json);
    ASSERT_FALSE(decoded) << counts;
    EXPECT_TRUE(decoded.error().message().starts_with("sessão de Bootstrap inválida: campo ")) << counts;
  }
  auto json = utils::ParseJSON(R"({"id": "x", "current_phase": 6, "created_files": 0, "updated_files": -1})");
  auto decoded = DecodeBootstrapSession(*json);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->current_phase, 6);
  // Range means what the field can hold, not what makes sense as a count: a negative number is
  // decoded as it stands.
  EXPECT_EQ(decoded->updated_files, -1);
}

TEST(BootstrapSessions, SaveListCountAndUpsert) {
  TempFolder project("bs-sessions");
  EXPECT_TRUE(ListBootstrapSessions(project.path())->empty());
  BootstrapSession session;
  session.id = "20260101-101010";
  session.started_at = "2026-01-01T10:10:10Z";
  session.files = {{"a.md", "created"}, {"b.md", "created"}, {"c.md", "updated"}};
  ASSERT_TRUE(SaveBootstrapSession(project.path(), session, utils::Clock::now()));
  const std::string saved = ReadAll(project / ".zelvo/bootstrap/session-20260101-101010.json");
  // A phase list with no entries is saved as null, not as an empty array.
  EXPECT_NE(saved.find("\"completed_phases\": null"), std::string::npos);
  EXPECT_TRUE(saved.ends_with("}\n"));
  WriteAll(project / ".zelvo/bootstrap/session-bad.json", "{oops");
  WriteAll(project / ".zelvo/bootstrap/notes.json", "{}");
  // This record's updated_at is no time at all, yet it stays in the list, unlike session-bad.json,
  // which is not JSON. notes.json does not carry a record's name and is left out.
  WriteAll(project / ".zelvo/bootstrap/session-old.json",
           R"({"id": "old", "updated_at": "nope", "started_at": "2020-01-01T00:00:00Z", "files": []})");
  auto listed = ListBootstrapSessions(project.path());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].id, "20260101-101010");
  // The session set no counts above: they are derived from its files, two created and one updated.
  EXPECT_EQ((*listed)[0].created_files, 2);
  EXPECT_EQ((*listed)[0].updated_files, 1);
  EXPECT_EQ((*listed)[1].id, "old");

  // b.md is already listed, so its item changes in place and the count stays at three. d.md below
  // is new and becomes the fourth.
  auto files = UpsertBootstrapFile(session.files, {"b.md", "updated"});
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1], (BootstrapFileItem{"b.md", "updated"}));
  EXPECT_EQ(UpsertBootstrapFile(files, {"d.md", "error"}).size(), 4u);
}

TEST(BootstrapRuntime, CommandLines) {
  BootstrapRequest request;
  request.project_path = "/p";
  request.runtime = config::Runtime::kCodex;
  EXPECT_EQ(BootstrapRuntimeArgs(request, false),
            (std::vector<std::string>{"exec", "-C", "/p", "--sandbox", "read-only", "--skip-git-repo-check",
                                      "--ephemeral", "-"}));
  request.allow_dangerous_read_only = true;
  // The list grows from 8 to 9 and the flag takes index 7, where `-` stood before: options go
  // ahead of the final `-`.
  auto codex = BootstrapRuntimeArgs(request, false);
  ASSERT_EQ(codex.size(), 9u);
  EXPECT_EQ(codex[7], "--dangerously-bypass-approvals-and-sandbox");
  request.runtime = config::Runtime::kClaude;
  auto claude = BootstrapRuntimeArgs(request, false);
  ASSERT_EQ(claude.size(), 11u);
  EXPECT_EQ(claude.back(), "--dangerously-skip-permissions");
  // Claude Code refuses that flag as root: it is left out there.
  EXPECT_EQ(BootstrapRuntimeArgs(request, true).size(), 10u);
  request.allow_dangerous_read_only = false;
  // Without the permission flag the Claude command line ends in its tool list.
  EXPECT_EQ(BootstrapRuntimeArgs(request, false).back(), "Read,Glob,Grep,LS,Bash");
}

// A runtime played by a shell script in a folder of its own on PATH.
class FakeRuntime : public ::testing::Test {
 protected:
  void Install(const std::string& script) {
    // The file must be named codex, since that is the command looked up on PATH. Installing again
    // in the same test overwrites the script.
    WriteAll(bin / "codex", "#!/bin/sh\n" + script);
    ::chmod((bin / "codex").c_str(), 0755);
  }
  // Without a vector the events are dropped. One that is given must outlive the call, because the
  // emitter holds a pointer to it.
  Result<std::string> Invoke(std::vector<events::Event>* events = nullptr) {
    BootstrapRequest request;
    request.project_path = bin.path();
    request.runtime = config::Runtime::kCodex;
    events::EmitterFunc emitter([events](const events::Event& e) {
      if (events) events->push_back(e);
    });
    return InvokeBootstrapRuntime(Context::Background(), *edges::SystemProcessRunner(), "o prompt", emitter, request);
  }
  // Declared before `path`, which reads bin.path() when it is built. Members are destroyed in
  // reverse order, so PATH is restored before the folder object goes.
  TempFolder bin{"bs-runtime"};
  // The script's folder comes first so that it wins over an installed codex; the system folders
  // supply cat, head and tr.
  testing::ScopedEnv path{"PATH", bin.path() + ":/usr/bin:/bin"};
};

TEST_F(FakeRuntime, AnswerIsStandardOutputOnly) {
  // The script reads its input to the end before answering; leaving early could break the pipe
  // while the prompt is still being written.
  Install("cat >/dev/null\necho 'transcript ---FILE: x.md' >&2\necho '  resposta  '\necho 'tokens used: 10' >&2\n");
  std::vector<events::Event> events;
  auto answer = Invoke(&events);
  ASSERT_TRUE(answer) << answer.error().message();
  // Blank space around the answer is trimmed, and nothing from standard error is mixed in,
  // whichever order the two streams were written in.
  EXPECT_EQ(*answer, "resposta");
  bool warned = false;
  for (const auto& e : events)
    warned = warned || (e.level == events::EventLevel::kWarning && e.message == "tokens used: 10");
  // Standard error is not lost: its lines arrive as warning events.
  EXPECT_TRUE(warned);
}

TEST_F(FakeRuntime, FailuresNameTheRuntimeAndQuoteItsErrors) {
  // The script prints a block header and then fails. The partial output must not pass for an
  // answer; the error gives the exit status and what was written to standard error.
  Install("cat >/dev/null\necho '---FILE: a.md'\necho 'limite excedido' >&2\nexit 3\n");
  auto failed = Invoke();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Codex CLI retornou erro: exit status 3\nlimite excedido");
  // Exit status 0 with no output is a failure as well, with its own message.
  Install("cat >/dev/null\n");
  EXPECT_EQ(Invoke().error().message(), "Codex CLI não retornou conteúdo");
  // Replaces the fixture's PATH until the end of the test. The lookup happens on each call, so the
  // codex found earlier does not count.
  testing::ScopedEnv empty("PATH", "/nonexistent");
  EXPECT_EQ(Invoke().error().message(), "runtime `codex` não encontrado no PATH");
}

TEST_F(FakeRuntime, HugeLinesNeverBlockTheRuntime) {
  // 3 MiB without a line feed on each stream, then an answer.
  Install("cat >/dev/null\nhead -c 3145728 /dev/zero | tr '\\0' a >&2\nhead -c 3145728 /dev/zero | tr '\\0' b\n"
          "printf '\\nfim\\n'\n");
  // A pipe holds far less than 3145728 bytes (3 x 1024 x 1024), so both streams must be drained
  // together. Reading standard output to its end first would leave the script stuck writing to
  // standard error, and waiting for a line feed there would not help, since none comes.
  auto answer = Invoke();
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_TRUE(answer->ends_with("\nfim"));
  // The 4 bytes are the line feed before `fim` and its three letters; the line feed after it is
  // trimmed.
  EXPECT_EQ(answer->size(), 3145728u + 4);
}

}  // namespace
}  // namespace zelvo::bootstrap
