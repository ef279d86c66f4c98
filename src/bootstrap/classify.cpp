// What a file's path reveals: stack labels and a category.
#include <array>
#include <utility>

#include "bootstrap/scan.hpp"
#include "utils/ascii_case.hpp"

namespace zelvo::bootstrap {
namespace {

// Accepts both separators; a path that ends in one has an empty last element.
std::string_view LastElement(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// From the last "." of the last element; empty without one.
std::string_view Extension(std::string_view path) {
  std::string_view name = LastElement(path);
  // Searching the last element alone keeps dotted folders out: "v1.2/Makefile" has no extension,
  // while ".env" is all extension, which DetectCategory relies on.
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Most files repeat a label already found: look it up before making a node.
void AddLabel(std::set<std::string>& stack, std::string_view label) {
  std::string text(label);
  if (!stack.contains(text)) stack.insert(std::move(text));
}

}  // namespace

// Adds to the caller's set without clearing it, so labels can gather over many paths. Names and
// extensions are tested independently: "web/vite.config.ts" gives both Vite and TypeScript.
void DetectStack(std::string_view rel, std::set<std::string>& stack) {
  // Keys are compared with the lower-cased path, so they must be lower case themselves; a file
  // "Cargo.toml" matches "cargo.toml".
  static const std::array<std::pair<std::string_view, std::string_view>, 16> kNames{{
      {"go.mod", "Go"}, {"pom.xml", "Java/Maven"}, {"build.gradle", "Java/Gradle"},
      {"build.gradle.kts", "Java/Gradle"}, {"cargo.toml", "Rust"}, {"package.json", "Node.js"},
      {"dockerfile", "Docker"}, {"docker-compose.yml", "Docker"}, {"docker-compose.yaml", "Docker"},
      {"vite.config.js", "Vite"}, {"vite.config.ts", "Vite"}, {"next.config.js", "Next.js"},
      {"next.config.ts", "Next.js"}, {"next.config.mjs", "Next.js"}, {"tauri.conf.json", "Tauri"}, {"", ""},
  }};
  static const std::array<std::pair<std::string_view, std::string_view>, 8> kExtensions{{
      {".py", "Python"}, {".ts", "TypeScript"}, {".tsx", "TypeScript"}, {".js", "JavaScript"},
      {".mjs", "JavaScript"}, {".cjs", "JavaScript"}, {".jsx", "JavaScript"}, {".cs", ".NET"},
  }};
  const std::string lowered = utils::LowerASCII(rel);
  const std::string_view name = LastElement(lowered);
  for (const auto& [file, label] : kNames) {
    // Without the empty check, a path ending in a slash would match the blank last pair and add an
    // empty label.
    if (!file.empty() && name == file) AddLabel(stack, label);
  }
  const std::string_view extension = Extension(lowered);
  for (const auto& [ext, label] : kExtensions) {
    if (extension == ext) AddLabel(stack, label);
  }
}

// The outermost matching segment wins, then table order within that segment, by substring:
// "tests/user_service.cpp" is Tests, but "service_test.go" is Services because that word comes
// earlier in the table.
std::string DetectCategory(std::string_view rel) {
  static const std::array<std::pair<std::string_view, std::string_view>, 18> kRules{{
      {"controller", "Controllers"}, {"service", "Services"}, {"model", "Models"}, {"route", "Routes"},
      {"component", "Components"}, {"hook", "Hooks"}, {"page", "Pages"}, {"module", "Modules"},
      {"schema", "Schemas"}, {"command", "Commands"}, {"job", "Jobs"}, {"event", "Events"},
      {"dto", "DTOs"}, {"repository", "Repositories"}, {"migration", "Migrations"}, {"config", "Configs"},
      {"test", "Tests"}, {"spec", "Tests"},
  }};
  std::string path = utils::LowerASCII(rel);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string_view rest = path;
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    for (const auto& [word, category] : kRules) {
      if (segment.find(word) != std::string_view::npos) return std::string(category);
    }
    // Must leave before the next line: npos + 1 wraps to 0, which would remove nothing and repeat
    // the last segment forever.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // The extension counts only when no segment matched, so "docs/config.md" is Configs and
  // "docs/intro.md" is Documentação.
  const std::string_view extension = Extension(path);
  if (extension == ".md" || extension == ".mdx") return "Documentação";
  if (extension == ".env" || extension == ".yml" || extension == ".yaml" || extension == ".json" ||
      extension == ".toml") {
    return "Configs";
  }
  return {};
}

}  // namespace zelvo::bootstrap
