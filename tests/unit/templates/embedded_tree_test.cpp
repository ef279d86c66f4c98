// The file table made by zelvo_embed_tree and the read-only tree over it.
#include <fstream>
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embedded/assets.hpp"
#include "embedded/file_system.hpp"
#include "test_tree.hpp"

namespace zelvo::embedded {
namespace {

using ::testing::ElementsAre;
using zelvo::testdata::TestFiles;
using zelvo::testdata::TestTree;
using zelvo::testdata::TestTreeSource;

std::string ReadDisk(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Both sides become maps from path to bytes, so one comparison finds a missing file, an extra file
// and a changed byte.
TEST(EmbeddedTable, HoldsEveryFileOfTheFolderByteForByte) {
  std::map<std::string, std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TestTreeSource())) {
    if (!entry.is_regular_file()) continue;
    // The key is relative to the tree and uses forward slashes, the form that the table's paths
    // have.
    on_disk[entry.path().lexically_relative(TestTreeSource()).generic_string()] = ReadDisk(entry.path());
  }
  std::map<std::string, std::string> embedded;
  for (const RawFile& file : TestTree()) embedded[std::string(file.path)] = std::string(file.bytes);
  EXPECT_EQ(embedded, on_disk);
  // Shows that the maps are not both empty, and that a folder name with a space and a file name
  // outside ASCII survive the embedding.
  EXPECT_TRUE(embedded.contains("copy/sub folder/ação.md.tmpl"));
}

TEST(EmbeddedTable, KeepsEveryByteOfABinaryFile) {
  auto bytes = TestFiles().ReadFile("bytes.bin");
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The length is given because the first byte is NUL, which would otherwise end the text at once.
  // The last "7" is a literal of its own, or the escape before it would take it in as another hex
  // digit.
  EXPECT_EQ(*bytes, std::string_view("\x00\xff\\\"?\?=\r\n\t{{ \"quoted\" }}\x7f\x01" "7", 27));
}

TEST(EmbeddedTable, IsSortedByPath) {
  auto table = TestTree();
  // Strictly less, so the check also rules out two entries with the same path.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
}

TEST(FileSystem, ListsAFolderSortedByNameWithSubFoldersMarked) {
  auto entries = TestFiles().ReadDir("copy");
  ASSERT_TRUE(entries) << entries.error().message();
  EXPECT_THAT(*entries, ElementsAre(Entry{"kept", true}, Entry{"sub folder", true},
                                    Entry{"verbatim.md", false}, Entry{"x.md.tmpl", false},
                                    Entry{"y.md", false}));
}

TEST(FileSystem, TheRootIsEmptyOrDot) {
  for (std::string_view root : {"", "."}) {
    auto entries = TestFiles().ReadDir(root);
    ASSERT_TRUE(entries) << entries.error().message();
    // Folders and files share one order by name: the file bytes.bin stands between the folders
    // broken and copy.
    EXPECT_THAT(*entries, ElementsAre(Entry{"broken", true}, Entry{"bytes.bin", false},
                                      Entry{"copy", true}, Entry{"prompts", true}));
    EXPECT_TRUE(TestFiles().IsDir(root));
  }
}

TEST(FileSystem, FoldersComeFromFilePaths) {
  const FileSystem& files = TestFiles();
  // The table lists files only. A folder exists because some file's path passes through it, so it
  // needs no entry of its own.
  EXPECT_TRUE(files.IsDir("copy/sub folder/deeper"));
  EXPECT_TRUE(files.Exists("copy/sub folder/deeper"));
  EXPECT_FALSE(files.IsDir("copy/y.md"));
  EXPECT_TRUE(files.Exists("copy/y.md"));
  EXPECT_FALSE(files.Exists("copy/nada"));
  // Paths are matched as written, without being cleaned up: a trailing slash, a leading slash or a
  // ".." element finds nothing, even where the folder itself exists.
  EXPECT_FALSE(files.Exists("copy/"));
  EXPECT_FALSE(files.Exists("/copy"));
  EXPECT_FALSE(files.Exists("copy/../copy"));
}

TEST(FileSystem, AnEmptyTableHasOnlyTheRoot) {
  FileSystem empty({});
  auto entries = empty.ReadDir(".");
  ASSERT_TRUE(entries);
  // The root is a folder even with no files below it, so reading it gives an empty list and not an
  // error.
  EXPECT_TRUE(entries->empty());
  EXPECT_FALSE(empty.Exists("a"));
}

struct ReadFailure {
  std::string path;
  bool read_dir;
  std::string message;
  bool not_exist;
};

class FileSystemFailures : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(FileSystemFailures, NamePathAndReason) {
  const ReadFailure& c = GetParam();
  // Each case must be a path that fails, because the error is taken without first asking whether
  // the read succeeded.
  Error error = c.read_dir ? TestFiles().ReadDir(c.path).error() : TestFiles().ReadFile(c.path).error();
  EXPECT_EQ(error.message(), c.message);
  EXPECT_EQ(Is(error, ErrNotExist), c.not_exist);
}

// Three kinds of failure are kept apart. A missing path says "open" and matches ErrNotExist; a
// path of the wrong kind says "read"; a malformed path, such as one with "./" or "//", is an
// invalid argument even though copy/y.md exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystemFailures,
    ::testing::Values(
        ReadFailure{"copy/nada.md", false, "open copy/nada.md: file does not exist", true},
        ReadFailure{"nada", true, "open nada: file does not exist", true},
        ReadFailure{"copy", false, "read copy: is a directory", false},
        ReadFailure{"copy/y.md", true, "read copy/y.md: not a directory", false},
        ReadFailure{"./copy/y.md", false, "open ./copy/y.md: invalid argument", false},
        ReadFailure{"copy//y.md", false, "open copy//y.md: invalid argument", false},
        ReadFailure{"copy/", true, "open copy/: invalid argument", false}));

TEST(AssetTree, IsTheAssetsFolderOfTheSourceTree) {
  std::filesystem::path assets = std::filesystem::path(ZELVO_TEST_SOURCE_DIR) / "assets";
  std::size_t on_disk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (!entry.is_regular_file()) continue;
    ++on_disk;
    std::string path = entry.path().lexically_relative(assets).generic_string();
    auto bytes = Files().ReadFile(path);
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(*bytes, ReadDisk(entry.path())) << path;
  }
  // The loop shows that each file on disk is in the table; equal counts then show that the table
  // holds nothing else.
  EXPECT_EQ(AssetTable().size(), on_disk);
}

}  // namespace
}  // namespace zelvo::embedded
