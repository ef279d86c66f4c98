/*
 * Runs the project scan over real temporary trees and checks the inventory it returns: counts,
 * size, file references, skipped folders, categories and stack. The walk leaves out excluded
 * folders, zelvo's own state and given paths such as the vault, and does not follow links. File
 * references stop at a limit while the counts go on. The same inventory is then rendered as
 * Markdown or sent out as events. Thread count may change the speed but not the result, and depth
 * must cost neither call stack nor open descriptors.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>

#include "bootstrap/scan.hpp"
#include "../support/files.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::bootstrap {
namespace {

using testing::TempFolder;
using testing::WriteAll;

TEST(BootstrapScan, EmptyFolder) {
  TempFolder root("bs-scan");
  auto inventory = ScanBootstrapProject(root.path(), {});
  ASSERT_TRUE(inventory);
  EXPECT_EQ(inventory->file_count, 0);
  // The root counts as a folder, so the number is one even when nothing is inside.
  EXPECT_EQ(inventory->dir_count, 1);
  EXPECT_EQ(InventoryMarkdown(*inventory),
            "Raiz: `" + root.path() +
                "`\nArquivos: 0\nPastas: 1\nTamanho aproximado: 0 B\nStack detectada: Não identificado na análise "
                "atual.\n\n## Categorias detectadas\n- Não identificado na análise atual.\n\n## Referências de arquivos\n");
}

TEST(BootstrapScan, WalkOrderExclusionsAndLinks) {
  TempFolder root("bs-scan");
  WriteAll(root / "b.md", "12345");
  WriteAll(root / "a/z.ts", "1");
  WriteAll(root / "a/B.py", "1");
  // Excluded names match in any letter case and at any depth, as Build and src/NODE_MODULES show
  // with no exclusion given for them.
  WriteAll(root / "Build/x.js", "1");
  WriteAll(root / "src/NODE_MODULES/y.js", "1");
  WriteAll(root / "deep/generated/g.js", "1");
  WriteAll(root / "big/f.bin", std::string(5000, 'x'));
  // Following this link would count the 5000 bytes of big twice, and the file link below would add
  // b.md again.
  std::filesystem::create_directory_symlink(root / "big", root / "link-dir");
  std::filesystem::create_symlink(root / "b.md", root / "link-file");
  // A caller's exclusion is trimmed and compared without regard to case, so " Generated " leaves
  // out deep/generated.
  auto inventory = ScanBootstrapProject(root.path(), {" Generated "});
  ASSERT_TRUE(inventory);
  std::vector<std::string> paths;
  for (const auto& f : inventory->files) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"a/B.py", "a/z.ts", "b.md", "big/f.bin"}));
  EXPECT_EQ(inventory->skipped, (std::vector<std::string>{"Build", "deep/generated", "src/NODE_MODULES"}));
  EXPECT_EQ(inventory->file_count, 4);
  EXPECT_EQ(inventory->dir_count, 5);  // root, a, big, deep, src
  // The sum is 5 + 1 + 1 + 5000, from the four listed files alone.
  EXPECT_EQ(inventory->size_bytes, 5007);
  // The excluded folders hold only .js files, so they must add nothing to the stack either.
  EXPECT_EQ(inventory->stack, (std::vector<std::string>{"Python", "TypeScript"}));
}

// zelvo's own state and the vault the notes go to are not project files,
// however the vault's path is written; a vault elsewhere changes nothing.
TEST(BootstrapScan, ZelvoStateAndTheVaultInsideTheProjectAreNotCounted) {
  TempFolder root("bs-scan");
  WriteAll(root / "src/app.ts", "1");
  WriteAll(root / ".zelvo/logs/init-2024-01-01.log", "log");
  WriteAll(root / ".zelvo/manifest.json", "{}");
  WriteAll(root / ".zelvo/bootstrap/session-1.json", "{}");
  WriteAll(root / "pkg/.zelvo/config.json", "{}");
  WriteAll(root / "docs/Vault/AI/Index.md", "- [[Loja]]");
  // This name begins like the vault folder apart from case, and must still be counted: an excluded
  // path covers a folder, not whatever starts with the same letters.
  WriteAll(root / "docs/vault-notes.md", "x");
  TempFolder elsewhere("bs-scan-vault");
  std::filesystem::create_directory_symlink(root.path(), elsewhere / "link-to-project");
  // The three ways are the plain path, a path through a link from outside with a slash at the end,
  // and paths with "." and "..". The second also holds a folder outside the project, and the third
  // names the vault twice, yet it is listed as skipped once.
  const std::vector<std::vector<std::string>> ways = {
      {root / "docs/Vault"},
      {elsewhere / "link-to-project/docs/Vault/", elsewhere.path()},
      {root / "docs/./Vault", root / "docs/Vault/AI/../"},
  };
  for (const auto& excluded : ways) {
    auto inventory = ScanBootstrapProject(root.path(), {}, 2, excluded);
    ASSERT_TRUE(inventory);
    std::vector<std::string> paths;
    for (const auto& f : inventory->files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"docs/vault-notes.md", "src/app.ts"})) << excluded.front();
    EXPECT_EQ(inventory->skipped, (std::vector<std::string>{".zelvo", "docs/Vault", "pkg/.zelvo"}));
    EXPECT_EQ(inventory->dir_count, 4);  // root, docs, pkg, src
  }
  auto without_vault = ScanBootstrapProject(root.path(), {}, 1, {elsewhere.path()});
  ASSERT_TRUE(without_vault);
  // With the vault no longer excluded its Index.md counts, making three files, while the .zelvo
  // folders stay out without being asked for.
  EXPECT_EQ(without_vault->file_count, 3);
}

TEST(BootstrapScan, RootNamedLikeAnExclusionIsScanned) {
  TempFolder parent("bs-scan");
  // The default exclusions include "build", but they apply to folders below the root; otherwise a
  // project in a folder of that name would scan as empty.
  WriteAll(parent / "build/main.go", "x");
  auto inventory = ScanBootstrapProject(parent / "build", {});
  ASSERT_TRUE(inventory);
  EXPECT_EQ(inventory->file_count, 1);
}

TEST(BootstrapScan, ReferencesAreBoundedAndCategoriesSorted) {
  TempFolder root("bs-scan");
  // Numbers from 10000 up all have five digits, so name order equals creation order. These files
  // alone pass the limit of 1500, which leaves both files in x off the list but still in the
  // counts and categories.
  for (int i = 0; i < 1501; ++i) WriteAll(root / ("services/f" + std::to_string(10000 + i)), "");
  WriteAll(root / "x/models.go", "");
  WriteAll(root / "x/pages.go", "");
  auto inventory = ScanBootstrapProject(root.path(), {});
  ASSERT_TRUE(inventory);
  EXPECT_EQ(inventory->file_count, 1503);
  EXPECT_EQ(inventory->files.size(), 1500u);
  EXPECT_TRUE(inventory->truncated);
  ASSERT_EQ(inventory->categories.size(), 3u);
  // The largest category comes first. Models and Pages have one file each and follow in name
  // order.
  EXPECT_EQ(inventory->categories[0].name, "Services");
  EXPECT_EQ(inventory->categories[1].name, "Models");
  EXPECT_EQ(inventory->categories[2].name, "Pages");
  EXPECT_NE(InventoryMarkdown(*inventory).find("- Lista truncada para evitar prompt excessivo. Requer validação manual.\n"),
            std::string::npos);
}

TEST(BootstrapScan, CategoriesAndStackFromPaths) {
  // Services is chosen over Controllers when a path fits both. Matching looks inside names, so
  // "latest.go" falls under Tests because it contains "test". Backslashes separate folders as
  // slashes do, and a path that fits nothing gives an empty name.
  const std::pair<const char*, const char*> categories[] = {
      {"src/services/user.controller.ts", "Services"}, {"src/user.controller.ts", "Controllers"},
      {"docs/readme.md", "Documentação"},             {"app/settings.yaml", "Configs"},
      {"app/latest.go", "Tests"},                      {"main.c", ""},
      {"src\\Hooks\\x.c", "Hooks"},                    {".env", "Configs"},
  };
  for (const auto& [path, category] : categories) EXPECT_EQ(DetectCategory(path), category) << path;
  std::set<std::string> stack;
  // Each call adds to the same set, and one file may add several entries: vite.config.ts brings
  // both Vite and TypeScript.
  DetectStack("web/vite.config.ts", stack);
  DetectStack("Dockerfile", stack);
  DetectStack("api/Program.cs", stack);
  EXPECT_EQ(stack, (std::set<std::string>{".NET", "Docker", "TypeScript", "Vite"}));
}

// Helpers read listings ahead of the walk: whatever they race through,
// the result must be exactly the one-thread walk's, order included.
TEST(BootstrapScan, HelperThreadsChangeNothing) {
  TempFolder root("bs-scan");
  for (int folder = 0; folder < 40; ++folder) {
    const std::string dir = "src/m" + std::to_string(folder % 7) + "/d" + std::to_string(folder);
    // File sizes run from 0 to 59 bytes, so losing one file and counting another twice would
    // usually show in the total size as well.
    for (int i = 0; i < 60; ++i) WriteAll(root / (dir + "/service" + std::to_string(i) + ".ts"), std::string(i, 'x'));
    WriteAll(root / (dir + "/deeper/vendor/skip.js"), "");
    WriteAll(root / (dir + "/deeper/models.go"), "1");
  }
  WriteAll(root / "Node_Modules/a.js", "");
  WriteAll(root / "docs/readme.md", "# x");
  std::filesystem::create_directory_symlink(root / "src", root / "docs/src-link");
  ::mkfifo((root / "src/fifo").c_str(), 0600);

  auto one = ScanBootstrapProject(root.path(), {"DEEPER-NOT"}, 1);
  ASSERT_TRUE(one);
  // The tree holds 40 x 60 service files and more, well over the limit. Being truncated matters:
  // if helpers changed the order, a different set of 1500 files would be listed.
  ASSERT_TRUE(one->truncated);
  for (int threads : {2, 3, 9, 100}) {
    auto many = ScanBootstrapProject(root.path(), {"DEEPER-NOT"}, threads);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->file_count, one->file_count) << threads;
    EXPECT_EQ(many->dir_count, one->dir_count) << threads;
    EXPECT_EQ(many->size_bytes, one->size_bytes) << threads;
    EXPECT_EQ(many->skipped, one->skipped) << threads;
    // Comparing the rendered text covers the order of the references, which the totals above
    // cannot show.
    EXPECT_EQ(InventoryMarkdown(*many), InventoryMarkdown(*one)) << threads;
  }
}

TEST(BootstrapScan, AtMostEightCategoryEvents) {
  ProjectInventory inventory;
  // Twelve categories go in with falling counts, four more than the number of events allowed.
  for (int i = 0; i < 12; ++i) inventory.categories.push_back({"C" + std::to_string(i), 12 - i, "detected"});
  int events = 0;
  events::EmitterFunc count([&](const events::Event& e) {
    EXPECT_EQ(e.kind, events::EventKind::kBootstrapAnalysisUpdate);
    ++events;
  });
  EmitInventoryEvents(count, inventory);
  EXPECT_EQ(events, 8);
}

}  // namespace
// A project 17 500 folders deep, walked with few descriptors to spare: the
// walk neither recurses on the call stack nor keeps one folder open per level.
TEST(BootstrapScan, DeepTreeCostsNeitherStackNorDescriptors) {
  TempFolder root("bs-deep");
  constexpr int kDepth = 17500;
  int fd = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The tree is built relative to an open parent because its full path, about 35000 characters, is
  // far longer than a system call accepts. Closing the parent once the child is open keeps at most
  // two descriptors in use here.
  for (int level = 0; level < kDepth; ++level) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << level;
    fd = next;
  }
  const int file = ::openat(fd, "fundo.md", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  ::close(fd);

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit tight = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards, and the minimum avoids
  // asking for more than the process already has. At 512, holding one descriptor per level would
  // run out long before the bottom.
  tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  for (int threads : {1, 3}) {
    auto inventory = ScanBootstrapProject(root.path(), {}, threads);
    ASSERT_TRUE(inventory) << threads;
    // One folder per level plus the root gives 17501.
    EXPECT_EQ(inventory->dir_count, kDepth + 1) << threads;
    EXPECT_EQ(inventory->file_count, 1) << threads;
    // A folder that could not be opened might end up among the skipped ones, so the list must be
    // empty. The message reads the first entry only when the check fails, when there is one.
    EXPECT_TRUE(inventory->skipped.empty()) << threads << ": " << inventory->skipped.front();
    ASSERT_EQ(inventory->files.size(), 1u) << threads;
    // Each level adds "d/", two characters, so the path is 2 x 17500 + 8 = 35008 long and must
    // arrive uncut.
    EXPECT_EQ(inventory->files[0].path.size(), 2u * kDepth + std::string("fundo.md").size()) << threads;
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
  // remove_all recurses; rm walks any depth.
  EXPECT_EQ(std::system(("rm -rf '" + root.path() + "/d'").c_str()), 0);
}

}  // namespace zelvo::bootstrap
