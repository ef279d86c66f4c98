// Whole-file reading and writing for tests (missing parents are created).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zelvo::testing {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void WriteAll(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace zelvo::testing
