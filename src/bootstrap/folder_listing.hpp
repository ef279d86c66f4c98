// One folder of the project scan, read in a piece that any thread can do:
// the listing sorted by name and one lstat per entry that is not a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::bootstrap {

struct ListedEntry {
  enum class Kind : unsigned char { File, Folder, Link };
  std::string name;
  Kind kind = Kind::File;
  std::int64_t size = 0;
  int stat_error = 0;  // errno of the entry's lstat, 0 when it worked
};

// Owns the open folder, so the walk can open the folders below it.
class FolderListing {
 public:
  FolderListing() = default;
  FolderListing(FolderListing&& other) noexcept;
  FolderListing& operator=(FolderListing&& other) noexcept;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();

  int fd = -1;
  int open_error = 0;  // errno of opening the folder: nothing else is set
  int list_error = 0;  // errno of reading the listing: the entries read before it stay
  std::vector<ListedEntry> entries;
};

// Reads the folder open at `fd`, taking it over.
FolderListing ReadFolderListing(int fd);

// Opens `name` below the open folder `parent` without following a link and
// reads it.
FolderListing ReadSubfolderListing(int parent, const std::string& name);

}  // namespace zelvo::bootstrap
