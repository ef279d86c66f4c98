// Build-time generator: turns a folder into a C++ source holding every file
// of it as a (path, bytes) table, so the executable carries its assets.
//
//   embedgen <folder> <output.cpp> <qualified function name>
//
// The generated source defines
//   std::span<const zelvo::embedded::RawFile> <qualified function name>();
// with the files sorted by path ("/"-separated, relative to the folder).
// Paths and contents are written as escaped string literals, so any byte
// (spaces, non-ASCII names, NUL, invalid UTF-8) survives unchanged.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct AssetFile {
  std::string path;
  std::string bytes;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<AssetFile> CollectFiles(const fs::path& root) {
  std::vector<AssetFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({entry.path().lexically_relative(root).generic_string(), ReadAll(entry.path())});
  }
  std::sort(files.begin(), files.end(),
            [](const AssetFile& a, const AssetFile& b) { return a.path < b.path; });
  return files;
}

// One escaped literal piece per source line keeps the output readable and
// keeps every line short. Octal escapes are always three digits, so a digit
// that follows one can never be swallowed into it.
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  std::size_t on_line = 0;
  for (unsigned char c : bytes) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '?') out += "\\?";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
    else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
    ++on_line;
    if (c == '\n' || on_line >= 100) {
      out += "\"\n    \"";
      on_line = 0;
    }
  }
  return out + "\"";
}

std::pair<std::string, std::string> SplitQualifiedName(const std::string& name) {
  auto at = name.rfind("::");
  if (at == std::string::npos) return {"", name};
  return {name.substr(0, at), name.substr(at + 2)};
}

std::string Generate(const std::vector<AssetFile>& files, const std::string& qualified_name,
                     const std::string& folder) {
  auto [name_space, function] = SplitQualifiedName(qualified_name);
  std::ostringstream out;
  out << "// Generated from " << folder << " by embedgen; do not edit.\n"
      << "#include <span>\n\n#include \"embedded/file_system.hpp\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "constexpr char kPath" << i << "[] = " << Literal(files[i].path) << ";\n";
    out << "constexpr char kBytes" << i << "[] =\n    " << Literal(files[i].bytes) << ";\n\n";
  }
  if (!files.empty()) {
    out << "constexpr zelvo::embedded::RawFile kFiles[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      out << "    {{kPath" << i << ", sizeof(kPath" << i << ") - 1}, {kBytes" << i
          << ", sizeof(kBytes" << i << ") - 1}},\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  if (!name_space.empty()) out << "namespace " << name_space << " {\n\n";
  out << "std::span<const zelvo::embedded::RawFile> " << function << "() {\n"
      << (files.empty() ? "  return {};\n" : "  return kFiles;\n") << "}\n";
  if (!name_space.empty()) out << "\n}  // namespace " << name_space << "\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: embedgen <folder> <output.cpp> <qualified function name>\n";
    return 2;
  }
  try {
    fs::path root = argv[1];
    std::string source = Generate(CollectFiles(root), argv[3], root.generic_string());
    fs::path output = argv[2];
    fs::create_directories(output.parent_path());
    fs::path temporary = output;
    temporary += ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << source;
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, output);
  } catch (const std::exception& error) {
    std::cerr << "embedgen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
