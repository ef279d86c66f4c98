// Temporary files a killed run left, and scratch files nobody can find.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "utils/files.hpp"

namespace zelvo::utils {
namespace {

using zelvo::testing::TempFolder;
using zelvo::testing::WriteAll;

TEST(StaleTemporaries, ARunRestartedInTheSameSecondSweepsWhatTheKilledOneLeft) {
  TempFolder dir("zelvo-sweep");
  WriteAll(dir / ".zelvo-tmp-AbC123", "metade");
  WriteAll(dir / ".nota.md.zelvo-tmp-XyZ789", "metade");
  WriteAll(dir / "nota.md", "a nota");
  // File times come from the kernel's coarse clock (a tick of up to 10 ms
  // behind the fine one), so the run's start is put well clear of both.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto started = std::chrono::system_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WriteAll(dir / ".zelvo-tmp-Live01", "de uma escrita em curso");
  auto removed = RemoveStaleTemporaries(dir.path(), started);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, 2);
  EXPECT_TRUE(std::filesystem::exists(dir / ".zelvo-tmp-Live01"));
  EXPECT_TRUE(std::filesystem::exists(dir / "nota.md"));
}

TEST(ScratchFile, LeavesNoNameBehind) {
  TempFolder dir("zelvo-scratch");
  auto fd = OpenScratchFile(dir.path());
  ASSERT_TRUE(fd) << fd.error().message();
  EXPECT_EQ(::write(*fd, "abc", 3), 3);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  ::close(*fd);
}

}  // namespace
}  // namespace zelvo::utils
