// Every decision of the write session, one row per situation: what stands at
// the path, the session's flags, the per-call force and the resolver's answers
// against the manifest entry and the disk afterwards.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/digest.hpp"
#include "write/merged_text.hpp"
#include "write/write_session.hpp"
#include "write/writer.hpp"
#include "write_session_support.hpp"

namespace zelvo::write::write_testing {
namespace {

// Runs single requests against a real write session and compares the returned result, the one
// manifest entry and the folder tree with what a table row expects. A row travels through one
// parameterised test: the disk is prepared, the resolver's answers are queued, the session is
// opened, a snapshot is taken, and then WriteFile or EnsureDir is called once. That order matters,
// because the dry-run check compares the tree with the snapshot, which must already hold the
// prepared file or folder. A separate plain test looks at the table alone and keeps its set of
// actions equal to a list written by hand.
const std::string kNew = "novo\n";
const std::string kOld = "antigo\n";
// Merge and append rows share this text: the old content, two blank lines, then the new content.
// They can share it because "novo" does not occur in the old text, so there is nothing for a merge
// to recognise as already present.
const std::string kMerged = "antigo\n\n\nnovo\n";
// A marker, not file content: ExpectOnDisk takes it to mean that a folder must stand at the path.
// It is spelled like the folder marker that TreeOf puts into its snapshots.
const std::string kDir = "<dir>";

// Besides choosing the session call, this decides the default path of a row and whether the entry
// must carry a checksum.
enum class Operation { WriteFile, EnsureDir };
// SameFile already holds exactly what WriteFile will send, while OtherFile holds the old text.
// Folder gets a child file, so that a backup of it has content to compare.
enum class Standing { Nothing, SameFile, OtherFile, Folder };

// The rows use designated initialisers, which C++ requires in declaration order, so moving a field
// here breaks the rows that name it. The defaults describe the simplest situation: a file write
// onto an empty place, with no flags and no resolver. A row therefore spells out just what differs
// from that.
struct ActionCase {
  std::string name;
  Operation operation = Operation::WriteFile;
  Standing standing = Standing::Nothing;
  std::string path;  // below the project (or the vault); empty: docs/notes.md or hooks
  // Puts the path outside the project, which changes the expected entry: the path is shown in
  // absolute form and the backup goes under "external". The vault rows also cover protected places
  // such as AI/Memory, Knowledge and Projects. There a replacement needs a confirmed answer, and
  // force without a resolver ends in preserving.
  bool in_vault = false;
  bool force = false;  // the session's Force
  // Safe outranks both kinds of force. An existing file or a folder in the way of a file is kept,
  // a wanted folder that exists is merged without a question, and a file in the way of a folder is
  // kept and reported as skipped.
  bool safe = false;
  bool dry_run = false;
  // Passed as the last argument of the call. It differs from the session's force when a wanted
  // folder already exists: the per-call force merges at once, while the session's force still lets
  // the resolver choose, as session_force_still_asks_about_folders shows.
  bool call_force = false;
  // With true and no answers queued, the row also proves that no question is asked, since the
  // scripted resolver fails the test on a question it has no answer for.
  bool resolver = false;
  // Kept as plain text so that a row can give an answer outside the known strategies. For example,
  // "sobrescrever" ends in preserve-existing, with the old content untouched.
  std::vector<std::string> file_answers;
  std::vector<std::string> dir_answers;
  std::vector<bool> confirm_answers;
  // Expected entry; an empty action means no entry at all.
  std::string strategy;
  std::string action;
  // Written relative to the project or the vault. It stays empty where the entry must name the
  // requested path itself. dry_run_sidestep_file is such a row: the dry run keeps "hooks" as its
  // target, while the real run in file_sidestepped_without_resolver names "hooks.zelvo-new-1".
  std::string target;  // empty: the path itself
  // False is checked too: the entry's backup must then be empty, and after a real run the backups
  // folder must not exist.
  bool backup = false;
  // The call reports ErrSkipped to its caller, yet the decision is still expected in the manifest,
  // so a skipped row needs its strategy and action filled in as well.
  bool skipped = false;
  // Expected disk afterwards (not checked in dry runs, where nothing may change).
  std::string at_path;
  std::string at_target;
};

// The row name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores. The rows copy the text constants above while the program starts. This works
// because objects in one source file are initialised in the order of their definition, so those
// constants must stay above the table.
const std::vector<ActionCase> kActionCases = {
    // A file is wanted.
    {.name = "create_file", .strategy = "append", .action = "create-file", .at_path = kNew},
    {.name = "dry_run_create_file", .dry_run = true, .strategy = "append", .action = "dry-run-create-file"},
    {.name = "identical_file_unchanged_whatever_the_flags", .standing = Standing::SameFile, .force = true,
     .call_force = true, .resolver = true, .strategy = "preserve", .action = "unchanged", .at_path = kNew},
    {.name = "replace_by_session_force", .standing = Standing::OtherFile, .force = true, .strategy = "replace",
     .action = "replace", .backup = true, .at_path = kNew},
    {.name = "replace_by_call_force", .standing = Standing::OtherFile, .call_force = true, .resolver = true,
     .strategy = "replace", .action = "replace", .backup = true, .at_path = kNew},
    {.name = "replace_by_resolver", .standing = Standing::OtherFile, .resolver = true, .file_answers = {"replace"},
     .strategy = "replace", .action = "replace", .backup = true, .at_path = kNew},
    {.name = "dry_run_replace", .standing = Standing::OtherFile, .force = true, .dry_run = true,
     .strategy = "replace", .action = "dry-run-replace"},
    {.name = "merge_by_resolver", .standing = Standing::OtherFile, .resolver = true, .file_answers = {"merge"},
     .strategy = "merge", .action = "merge", .backup = true, .at_path = kMerged},
    {.name = "append_by_resolver", .standing = Standing::OtherFile, .resolver = true, .file_answers = {"append"},
     .strategy = "append", .action = "append", .backup = true, .at_path = kMerged},
    {.name = "dry_run_merge", .standing = Standing::OtherFile, .dry_run = true, .resolver = true,
     .file_answers = {"merge"}, .strategy = "merge", .action = "dry-run-merge"},
    {.name = "dry_run_append", .standing = Standing::OtherFile, .dry_run = true, .resolver = true,
     .file_answers = {"append"}, .strategy = "append", .action = "dry-run-append"},
    {.name = "rename_by_resolver", .standing = Standing::OtherFile, .resolver = true, .file_answers = {"rename"},
     .strategy = "rename", .action = "create-renamed", .target = "docs/notes.zelvo-new-1.md", .at_path = kOld,
     .at_target = kNew},
    {.name = "dry_run_rename", .standing = Standing::OtherFile, .dry_run = true, .resolver = true,
     .file_answers = {"rename"}, .strategy = "rename", .action = "dry-run-create-renamed",
     .target = "docs/notes.zelvo-new-1.md"},
    {.name = "preserve_without_resolver", .standing = Standing::OtherFile, .strategy = "preserve",
     .action = "preserve-existing", .at_path = kOld},
    {.name = "safe_wins_over_both_forces", .standing = Standing::OtherFile, .force = true, .safe = true,
     .call_force = true, .resolver = true, .strategy = "preserve", .action = "preserve-existing", .at_path = kOld},
    {.name = "resolver_preserve", .standing = Standing::OtherFile, .resolver = true, .file_answers = {"preserve"},
     .strategy = "preserve", .action = "preserve-existing", .at_path = kOld},
    {.name = "unknown_answer_preserves", .standing = Standing::OtherFile, .resolver = true,
     .file_answers = {"sobrescrever"}, .strategy = "preserve", .action = "preserve-existing", .at_path = kOld},
    {.name = "protected_replace_refused", .standing = Standing::OtherFile, .path = "AI/Memory/notes.md",
     .in_vault = true, .resolver = true, .file_answers = {"replace"}, .confirm_answers = {false},
     .strategy = "preserve", .action = "preserve-existing", .at_path = kOld},
    {.name = "protected_replace_confirmed", .standing = Standing::OtherFile, .path = "AI/Memory/notes.md",
     .in_vault = true, .resolver = true, .file_answers = {"replace"}, .confirm_answers = {true},
     .strategy = "replace", .action = "replace", .backup = true, .at_path = kNew},
    {.name = "protected_force_without_resolver_preserves", .standing = Standing::OtherFile,
     .path = "Knowledge/notes.md", .in_vault = true, .force = true, .strategy = "preserve",
     .action = "preserve-existing", .at_path = kOld},
    {.name = "protected_merge_needs_no_confirmation", .standing = Standing::OtherFile,
     .path = "AI/Decisions/adr.md", .in_vault = true, .resolver = true, .file_answers = {"merge"},
     .strategy = "merge", .action = "merge", .backup = true, .at_path = kMerged},

    // A file is wanted where a folder stands.
    {.name = "replace_directory_with_file", .standing = Standing::Folder, .force = true, .strategy = "replace",
     .action = "replace-directory-with-file", .backup = true, .at_path = kNew},
    {.name = "dry_run_replace_directory_with_file", .standing = Standing::Folder, .dry_run = true,
     .call_force = true, .strategy = "replace", .action = "dry-run-replace-directory-with-file"},
    {.name = "rename_beside_directory", .standing = Standing::Folder, .resolver = true, .file_answers = {"rename"},
     .strategy = "rename", .action = "create-renamed", .target = "docs/notes.zelvo-new-1.md", .at_path = kDir,
     .at_target = kNew},
    {.name = "dry_run_rename_beside_directory", .standing = Standing::Folder, .dry_run = true, .resolver = true,
     .file_answers = {"rename"}, .strategy = "rename", .action = "dry-run-create-renamed",
     .target = "docs/notes.zelvo-new-1.md"},
    {.name = "directory_kept_without_resolver", .standing = Standing::Folder, .strategy = "preserve",
     .action = "file-directory-conflict-preserved", .at_path = kDir},
    {.name = "directory_kept_in_safe_mode", .standing = Standing::Folder, .force = true, .safe = true,
     .strategy = "preserve", .action = "file-directory-conflict-preserved", .at_path = kDir},
    {.name = "dry_run_directory_kept", .standing = Standing::Folder, .dry_run = true, .resolver = true,
     .file_answers = {"merge"}, .strategy = "preserve", .action = "file-directory-conflict-preserved"},
    {.name = "protected_directory_replace_refused", .standing = Standing::Folder, .path = "Projects/x/notes.md",
     .in_vault = true, .call_force = true, .resolver = true, .confirm_answers = {false}, .strategy = "preserve",
     .action = "file-directory-conflict-preserved", .at_path = kDir},

    // A folder is wanted.
    {.name = "create_directory", .operation = Operation::EnsureDir, .path = "hooks/deep/er",
     .strategy = "append", .action = "create-directory", .at_path = kDir},
    {.name = "dry_run_create_directory", .operation = Operation::EnsureDir, .dry_run = true, .strategy = "append",
     .action = "dry-run-create-directory"},
    {.name = "rename_existing_directory", .operation = Operation::EnsureDir, .standing = Standing::Folder,
     .resolver = true, .dir_answers = {"rename"}, .strategy = "rename", .action = "create-renamed-directory",
     .target = "hooks.zelvo-new-1", .at_path = kDir, .at_target = kDir},
    {.name = "dry_run_rename_existing_directory", .operation = Operation::EnsureDir, .standing = Standing::Folder,
     .dry_run = true, .resolver = true, .dir_answers = {"rename"}, .strategy = "rename",
     .action = "dry-run-create-renamed-directory", .target = "hooks.zelvo-new-1"},
    {.name = "preserve_existing_directory", .operation = Operation::EnsureDir, .standing = Standing::Folder,
     .resolver = true, .dir_answers = {"preserve"}, .strategy = "preserve", .action = "preserve-directory",
     .skipped = true, .at_path = kDir},
    {.name = "dry_run_preserve_existing_directory", .operation = Operation::EnsureDir,
     .standing = Standing::Folder, .dry_run = true, .resolver = true, .dir_answers = {"preserve"},
     .strategy = "preserve", .action = "preserve-directory", .skipped = true},
    {.name = "merge_directory_without_resolver", .operation = Operation::EnsureDir, .standing = Standing::Folder,
     .strategy = "merge", .action = "merge-directory", .at_path = kDir},
    {.name = "session_force_still_asks_about_folders", .operation = Operation::EnsureDir,
     .standing = Standing::Folder, .force = true, .resolver = true, .dir_answers = {"preserve"},
     .strategy = "preserve", .action = "preserve-directory", .skipped = true, .at_path = kDir},
    {.name = "call_force_merges_without_asking", .operation = Operation::EnsureDir, .standing = Standing::Folder,
     .call_force = true, .resolver = true, .strategy = "merge", .action = "merge-directory", .at_path = kDir},
    {.name = "safe_merges_without_asking", .operation = Operation::EnsureDir, .standing = Standing::Folder,
     .safe = true, .resolver = true, .strategy = "merge", .action = "merge-directory", .at_path = kDir},
    {.name = "replace_answer_merges_a_folder_unconfirmed", .operation = Operation::EnsureDir,
     .standing = Standing::Folder, .path = "AI/Memory", .in_vault = true, .resolver = true,
     .dir_answers = {"replace"}, .strategy = "merge", .action = "merge-directory", .at_path = kDir},

    // A folder is wanted where a file stands.
    {.name = "file_kept_in_safe_mode", .operation = Operation::EnsureDir, .standing = Standing::OtherFile,
     .force = true, .safe = true, .strategy = "preserve", .action = "directory-conflict-preserved",
     .skipped = true, .at_path = kOld},
    {.name = "file_kept_by_resolver", .operation = Operation::EnsureDir, .standing = Standing::OtherFile,
     .resolver = true, .dir_answers = {"preserve"}, .strategy = "preserve",
     .action = "directory-conflict-preserved", .skipped = true, .at_path = kOld},
    {.name = "file_sidestepped_without_resolver", .operation = Operation::EnsureDir,
     .standing = Standing::OtherFile, .strategy = "rename", .action = "create-renamed-directory",
     .target = "hooks.zelvo-new-1", .at_path = kOld, .at_target = kDir},
    {.name = "merge_answer_sidesteps_file", .operation = Operation::EnsureDir, .standing = Standing::OtherFile,
     .resolver = true, .dir_answers = {"merge"}, .strategy = "rename", .action = "create-renamed-directory",
     .target = "hooks.zelvo-new-1", .at_path = kOld, .at_target = kDir},
    {.name = "dry_run_sidestep_file", .operation = Operation::EnsureDir, .standing = Standing::OtherFile,
     .dry_run = true, .strategy = "rename", .action = "dry-run-create-renamed-directory"},
    {.name = "replace_file_with_directory", .operation = Operation::EnsureDir, .standing = Standing::OtherFile,
     .force = true, .strategy = "replace", .action = "replace-file-with-directory", .backup = true,
     .at_path = kDir},
    {.name = "dry_run_replace_file_with_directory", .operation = Operation::EnsureDir,
     .standing = Standing::OtherFile, .dry_run = true, .call_force = true, .strategy = "replace",
     .action = "dry-run-replace-file-with-directory"},
    {.name = "protected_file_kept_for_folder", .operation = Operation::EnsureDir, .standing = Standing::OtherFile,
     .path = "Projects/hooks", .in_vault = true, .force = true, .strategy = "preserve",
     .action = "directory-conflict-preserved", .skipped = true, .at_path = kOld},
    {.name = "other_answer_leaves_file_unrecorded", .operation = Operation::EnsureDir,
     .standing = Standing::OtherFile, .resolver = true, .dir_answers = {"append"}, .at_path = kOld},
};

// Found by gtest through the argument's namespace. Without it a failing row would be printed as
// raw bytes instead of its name.
void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

// Kept separately from the table on purpose of comparison: a new action needs both a name here and
// a row that reaches it, or the next test fails.
const std::set<std::string> kEveryAction = {
    "create-file",
    "dry-run-create-file",
    "unchanged",
    "replace",
    "dry-run-replace",
    "merge",
    "append",
    "dry-run-merge",
    "dry-run-append",
    "create-renamed",
    "dry-run-create-renamed",
    "preserve-existing",
    "replace-directory-with-file",
    "dry-run-replace-directory-with-file",
    "file-directory-conflict-preserved",
    "create-directory",
    "dry-run-create-directory",
    "create-renamed-directory",
    "dry-run-create-renamed-directory",
    "preserve-directory",
    "merge-directory",
    "directory-conflict-preserved",
    "replace-file-with-directory",
    "dry-run-replace-file-with-directory",
};

// Compares the sets in both directions, so it fails for a listed action without a row and for a
// row whose action is not listed. It opens no session; whether an action really happens is left to
// the parameterised test.
TEST(WriteSessionActionTable, ReachesEveryAction) {
  std::set<std::string> reached;
  for (const ActionCase& c : kActionCases) {
    // The row other_answer_leaves_file_unrecorded expects no entry, so its empty action would
    // otherwise enter the set as a name of its own.
    if (!c.action.empty()) reached.insert(c.action);
  }
  EXPECT_EQ(reached, kEveryAction);
}

// The workspace base gives each row a fresh project and vault, so files and backups of one row
// cannot influence the next.
class WriteSessionActionTest : public TempWorkspace, public ::testing::WithParamInterface<ActionCase> {};

// The rename rows spell out targets derived from these defaults, such as
// "docs/notes.zelvo-new-1.md" and "hooks.zelvo-new-1". Changing a default means changing those
// targets too.
std::string DefaultPath(const ActionCase& c) {
  if (!c.path.empty()) return c.path;
  return c.operation == Operation::WriteFile ? "docs/notes.md" : "hooks";
}

void ExpectOnDisk(const std::string& path, const std::string& expected) {
  if (expected == kDir) {
    EXPECT_TRUE(IsDirectory(path)) << path;
  } else {
    // Checked before reading, so that a folder standing where a file is expected is reported as
    // such and not merely as different content.
    EXPECT_FALSE(IsDirectory(path)) << path;
    EXPECT_EQ(ReadAll(path), expected) << path;
  }
}

TEST_P(WriteSessionActionTest, RecordsDecisionAndChangesDiskAccordingly) {
  const ActionCase& c = GetParam();
  // Both the request and the expected target are built on this base, while backups are looked up
  // below the project even for vault paths.
  const std::string base = c.in_vault ? vault_ : project_;
  const std::string relative = DefaultPath(c);
  const std::string path = base + "/" + relative;
  switch (c.standing) {
    case Standing::Nothing:
      break;
    case Standing::SameFile:
      WriteAll(path, kNew);
      break;
    case Standing::OtherFile:
      WriteAll(path, kOld);
      break;
    case Standing::Folder:
      MakeDirWithChild(path);
      break;
  }
  // Built and filled for each row, but handed to the session only when the row asks for it.
  // Answers in a row without a resolver would therefore stay in the queue and fail the check that
  // they were used up.
  auto resolver = std::make_shared<ScriptedResolver>();
  for (const auto& answer : c.file_answers) resolver->file_answers.emplace_back(WriteStrategy(answer));
  for (const auto& answer : c.dir_answers) resolver->dir_answers.emplace_back(WriteStrategy(answer));
  for (bool answer : c.confirm_answers) resolver->confirm_answers.emplace_back(answer);

  // The fixed start time makes the name of the backup folder predictable, which the backup check
  // below relies on.
  auto session = NewWriteSession({.project_dir = project_,
                                  .force = c.force,
                                  .safe = c.safe,
                                  .dry_run = c.dry_run,
                                  .resolver = c.resolver ? resolver : nullptr,
                                  .now = FixedNow()});
  ASSERT_TRUE(session) << session.error().message();
  // Taken after the preparation and after the session is open, so a difference found later comes
  // from the one call under test.
  const auto before = TreeOf(root_);

  // WriteFile also returns the path it landed on. Dropping that gives both branches the same
  // result type, which the conditional expression needs.
  auto result = c.operation == Operation::WriteFile ? WithoutLandedPath((*session)->WriteFile(path, kNew, c.call_force))
                                                    : (*session)->EnsureDir(path, c.call_force);

  if (c.skipped) {
    ASSERT_FALSE(result);
    EXPECT_TRUE(Is(result.error(), ErrSkipped));
    EXPECT_EQ(result.error().message(), "operação ignorada");
  } else {
    ASSERT_TRUE(result) << result.error().message();
  }
  // Together with the resolver's own failure on an unexpected question, this fixes the exact
  // number of questions of each kind: neither one too many nor one too few.
  EXPECT_TRUE(resolver->AllAnswersUsed());

  const auto& files = (*session)->manifest().files;
  if (c.action.empty()) {
    EXPECT_TRUE(files.empty());
  } else {
    ASSERT_EQ(files.size(), 1u);
    const ManifestEntry& entry = files.front();
    // Paths in the project are recorded relative to it, others in absolute form. "docs/notes.md"
    // stays as it is, while "Knowledge/notes.md" in the vault is expected with the whole vault
    // path in front.
    const std::string shown = c.in_vault ? path : relative;
    EXPECT_EQ(entry.path, shown);
    EXPECT_EQ(entry.strategy, c.strategy);
    EXPECT_EQ(entry.action, c.action);
    EXPECT_EQ(entry.target, c.target.empty() ? shown : (c.in_vault ? base + "/" + c.target : c.target));
    if (c.operation == Operation::EnsureDir) {
      EXPECT_EQ(entry.checksum, "");
    } else if (c.action == "merge" || c.action == "append") {
      // A real merge or append records the checksum of the combined text that ends up on disk, not
      // that of the text passed in.
      EXPECT_EQ(entry.checksum, SHA256Hex(kMerged));
    } else {
      // In the other file rows the checksum belongs to the requested content, even when it was not
      // written. A preserve-existing entry carries the checksum of "novo" although the disk still
      // holds "antigo", and so does a dry-run merge.
      EXPECT_EQ(entry.checksum, SHA256Hex(kNew));
    }
    if (c.backup) {
      // The absolute path already starts with a slash, so "external" plus "/tmp/..." gives a
      // proper subfolder without another separator.
      const std::string backup_part = c.in_vault ? "external" + path : relative;
      EXPECT_EQ(entry.backup, ".zelvo/backups/" + FixedStamp() + "/" + backup_part);
      const std::string copy = P(entry.backup);
      if (c.standing == Standing::Folder) {
        EXPECT_EQ(ReadAll(copy + "/dentro.txt"), "conteúdo da pasta\n");
      } else {
        EXPECT_EQ(ReadAll(copy), kOld);
      }
    } else {
      EXPECT_EQ(entry.backup, "");
    }
  }

  // The whole tree is compared, vault included, so a stray folder or temporary file would show up
  // too. The return skips the disk expectations, which describe a real run.
  if (c.dry_run) {
    EXPECT_EQ(TreeOf(root_), before);
    return;
  }
  if (!c.at_path.empty()) ExpectOnDisk(path, c.at_path);
  if (!c.at_target.empty()) ExpectOnDisk(base + "/" + c.target, c.at_target);
  if (!c.backup) {
    EXPECT_FALSE(Exists(P(".zelvo/backups"))) << "nothing was replaced, nothing to back up";
  }
}

// Replaces gtest's running numbers with the row names, so that a single situation can be selected
// or recognised in the output.
INSTANTIATE_TEST_SUITE_P(Situations, WriteSessionActionTest, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelvo::write::write_testing
