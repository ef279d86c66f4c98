// The small tree under tests/unit/templates/tree, compiled into this test
// program the same way assets/ is compiled into zelvo, and a temporary
// folder per test.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "config/setup.hpp"
#include "embedded/file_system.hpp"
#include "templates/data.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::testdata {

std::span<const embedded::RawFile> TestTree();

inline const embedded::FileSystem& TestFiles() {
  static const embedded::FileSystem files(TestTree());
  return files;
}

inline std::filesystem::path TestTreeSource() {
  return std::filesystem::path(ZELVO_TEST_SOURCE_DIR) / "tests/unit/templates/tree";
}

// The template data the tree's templates are rendered with.
inline templates::Data SampleData() {
  templates::Data data = templates::NewData(config::DefaultSetup("/projeto"));
  data.VaultPath = "/home/u/Cofre";
  data.Date = "2026-03-04";
  return data;
}

inline std::string ReadDisk(const std::string& path) { return zelvo::testing::ReadAll(path); }

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::path(ZELVO_TEST_BINARY_DIR) / "tmp-unit-templates" / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& relative = "") const { return (dir_ / relative).string(); }

  std::filesystem::path dir_;
  write::PlainWriter plain_;
};

}  // namespace zelvo::testdata
