/*
 * Holds the stateless rules that decide which names and contents are synchronised and how paths
 * are spelled. A remote path goes through CleanRelativePath first and then
 * OutsideSynchronisedFiles, which compares whole elements and so relies on the cleaned form. Local
 * names are checked against the same cleaning by UnsendableNameReason.
 */
#include "workspace/sync_rules.hpp"

#include <algorithm>
#include <cctype>

#include "cloud/text.hpp"
#include "utils/digest.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::workspace {
namespace {

template <class List>
bool Contains(const List& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool IsIgnoredDir(std::string_view name) { return Contains(kIgnoredDirs, name); }

bool IsInterruptedWrite(std::string_view name) { return utils::IsZelvoTemporaryName(name); }

bool ShouldSkipFile(std::string_view name) {
  if (IsInterruptedWrite(name)) return true;
  name = utils::TrimSpace(name);
  if (name.empty() || name.starts_with('~') || name.ends_with('~') || name.starts_with(".#")) return true;
  // Only the last extension counts: "Photo.JPG" is skipped through ".jpg", while "a.tar.gz" is
  // kept because ".gz" is not listed.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  return Contains(kIgnoredExtensions, Lower(name.substr(dot)));
}

bool IsBinary(std::string_view bytes) {
  // substr stops at the end of shorter contents, and empty contents are not binary.
  return bytes.substr(0, kBinaryProbe).find('\0') != std::string_view::npos;
}

std::string ChecksumBytes(std::string_view bytes) { return utils::SHA256Hex(bytes); }

namespace {

bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // C1 controls, U+0080 to U+009F, are 0xC2 0x80..0x9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string CleanRelativePath(std::string_view path) {
  // This comes before trimming, so a path ending in a line break is refused rather than quietly
  // shortened.
  if (HasControlCharacter(path)) return "";
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string_view view = utils::TrimSpace(text);
  while (view.starts_with('/')) view.remove_prefix(1);
  if (view.empty()) return "";
  std::string clean;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = view.find('/', start);
    std::string_view part = view.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // " \notes\a.md" becomes "notes/a.md", but "notes//a.md" and "notes/" are refused for their
    // empty element.
    if (part.empty() || part == "." || part == "..") return "";
    if (!clean.empty()) clean += '/';
    clean += part;
    if (slash == std::string_view::npos) return clean;
    start = slash + 1;
  }
}

std::string_view UnsendableNameReason(std::string_view relative) {
  if (HasControlCharacter(relative)) return "Nome de arquivo tem caracteres de controle; arquivo não sincronizado.";
  if (relative.find('\\') != std::string_view::npos) {
    return "Nome de arquivo tem barra invertida, que o Workspace lê como separador de pastas; arquivo não "
           "sincronizado.";
  }
  if (utils::TrimSpace(relative) != relative) {
    return "Nome de arquivo começa ou termina com espaço, que o Workspace remove; arquivo não sincronizado.";
  }
  // The catch-all comes last so that the checks above can give a more exact reason; it catches
  // names such as "a/../b", which cleaning refuses.
  if (CleanRelativePath(relative) != relative) return "Nome de arquivo mudaria no Workspace; arquivo não sincronizado.";
  return {};
}

bool IsConflictDir(std::string_view relative) { return relative == kConflictDir; }

bool OutsideSynchronisedFiles(std::string_view key) {
  // The character after the prefix must be a slash, so "AI/Conflicts2/a.md" is not taken for the
  // conflict folder.
  if (key.starts_with(kConflictDir) && (key.size() == kConflictDir.size() || key[kConflictDir.size()] == '/')) {
    return true;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t slash = key.find('/', start);
    // The last element is judged as a file and the earlier ones as folders: "build/a.md" is
    // outside, a file named "build" is not.
    if (slash == std::string_view::npos) return ShouldSkipFile(key.substr(start));
    if (IsIgnoredDir(key.substr(start, slash - start))) return true;
    start = slash + 1;
  }
}

std::string DisplayPath(std::string_view path) {
  std::string shown = cloud::ValidUTF8(path);
  for (char& c : shown) {
    // Bytes of multi-byte characters are 0x80 or higher, so this replacement cannot split one.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return shown;
}

}  // namespace zelvo::workspace
