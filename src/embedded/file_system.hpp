// A read-only file tree held in memory: the asset table compiled into the
// executable (see Files()) or any other table made by zelvo_embed_tree.
//
// Paths are relative to the tree's root and use "/"; the root itself is ""
// or ".". Folders are not stored: a folder exists because a file lies below
// it, so the tree has no empty folders.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/error.hpp"

namespace zelvo::embedded {

// One file of a generated table: its path in the tree and its bytes.
struct RawFile {
  std::string_view path;
  std::string_view bytes;
};

// One element of a folder listing.
struct Entry {
  std::string name;
  bool is_dir = false;

  bool operator==(const Entry&) const = default;
};

// The error of a read on a path that is not in the tree is of this kind:
// Is(error, ErrNotExist) recognises it.
inline const Error ErrNotExist = Sentinel("embedded-not-exist", "file does not exist");

class FileSystem {
 public:
  explicit FileSystem(std::span<const RawFile> files);

  // The file's bytes, valid as long as the table is (for a generated table,
  // the whole run). Missing: "open <path>: file does not exist".
  Result<std::string_view> ReadFile(std::string_view path) const;

  // The entries directly inside a folder, sorted by name.
  Result<std::vector<Entry>> ReadDir(std::string_view path) const;

  bool Exists(std::string_view path) const;
  bool IsDir(std::string_view path) const;

 private:
  std::map<std::string, std::string_view, std::less<>> files_;
  // Folder path ("" for the root) to its entries, sorted by name.
  std::map<std::string, std::vector<Entry>, std::less<>> dirs_;
};

}  // namespace zelvo::embedded
