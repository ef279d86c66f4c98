#include "embedded/file_system.hpp"

#include <algorithm>

namespace zelvo::embedded {
namespace {

// A path names something in the tree only in its plain form: no leading or
// trailing "/", no empty, "." or ".." element. "" and "." are the root.
bool IsValidPath(std::string_view path) {
  if (path.empty() || path == ".") return true;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('/', start);
    std::string_view element = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (element.empty() || element == "." || element == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string_view RootAsEmpty(std::string_view path) { return path == "." ? std::string_view() : path; }

// "<operation> <path>: <reason>", the form a failed file operation reads in.
// Built whole rather than wrapped, so a path holding "%w" stays as it is.
Error PathError(std::string_view operation, std::string_view path, const Error& reason) {
  return Error(fmt::format("{} {}: {}", operation, path, reason.message()), reason.kind());
}

Error InvalidPath(std::string_view path) {
  return PathError("open", path, Error("invalid argument"));
}

void AddEntry(std::vector<Entry>& entries, std::string name, bool is_dir) {
  auto at = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const Entry& entry, const std::string& key) { return entry.name < key; });
  if (at != entries.end() && at->name == name) return;
  entries.insert(at, Entry{std::move(name), is_dir});
}

}  // namespace

FileSystem::FileSystem(std::span<const RawFile> files) {
  dirs_[""];
  for (const RawFile& file : files) {
    std::string path(file.path);
    files_[path] = file.bytes;
    // Register the file in its folder, then every folder in its parent, up
    // to the root.
    std::string child = path;
    bool child_is_dir = false;
    while (true) {
      auto slash = child.rfind('/');
      std::string parent = slash == std::string::npos ? std::string() : child.substr(0, slash);
      std::string name = slash == std::string::npos ? child : child.substr(slash + 1);
      bool known = dirs_.contains(parent);
      AddEntry(dirs_[parent], name, child_is_dir);
      if (parent.empty() || known) break;
      child = parent;
      child_is_dir = true;
    }
  }
}

Result<std::string_view> FileSystem::ReadFile(std::string_view path) const {
  if (!IsValidPath(path)) return Fail(InvalidPath(path));
  if (auto file = files_.find(path); file != files_.end()) return file->second;
  if (dirs_.contains(RootAsEmpty(path))) return Fail(PathError("read", path, Error("is a directory")));
  return Fail(PathError("open", path, ErrNotExist));
}

Result<std::vector<Entry>> FileSystem::ReadDir(std::string_view path) const {
  if (!IsValidPath(path)) return Fail(InvalidPath(path));
  if (auto dir = dirs_.find(RootAsEmpty(path)); dir != dirs_.end()) return dir->second;
  if (files_.contains(path)) return Fail(PathError("read", path, Error("not a directory")));
  return Fail(PathError("open", path, ErrNotExist));
}

bool FileSystem::Exists(std::string_view path) const {
  return IsValidPath(path) && (files_.contains(path) || dirs_.contains(RootAsEmpty(path)));
}

bool FileSystem::IsDir(std::string_view path) const {
  return IsValidPath(path) && dirs_.contains(RootAsEmpty(path));
}

}  // namespace zelvo::embedded
