/*
 * Reads one open folder into a list of entries sorted by name, with failures kept as errno values
 * beside whatever could be read. Names come first, then each entry is described relative to the
 * same descriptor, so no full path is needed. ReadSubfolderListing opens a child from its parent's
 * descriptor and passes it to ReadFolderListing, whose result owns it and closes it on
 * destruction.
 */
#include "bootstrap/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zelvo::bootstrap {
namespace {

// The whole listing in `entries`; the errno of a failure, 0 at its end.
int ListNames(int fd, std::vector<ListedEntry>& entries, std::vector<unsigned char>& types) {
  // closedir also closes the descriptor given to fdopendir. Working on a duplicate keeps `fd` open
  // for Describe and for opening subfolders later.
  int copy = ::dup(fd);
  if (copy < 0) return errno;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    int error = errno;
    ::close(copy);
    return error;
  }
  int error = 0;
  while (true) {
    // readdir returns null both at the end and on failure; clearing errno before each call tells
    // the two apart.
    errno = 0;
    dirent* item = ::readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), ListedEntry::Kind::File, 0, 0});
    types.push_back(item->d_type);
  }
  ::closedir(dir);
  return error;
}

// Folders and links named so by the listing need no lstat; everything else
// does (for its size, or for its kind where the file system did not say).
void Describe(int fd, ListedEntry& entry, unsigned char type) {
  if (type == DT_DIR) {
    entry.kind = ListedEntry::Kind::Folder;
    return;
  }
  if (type == DT_LNK) {
    entry.kind = ListedEntry::Kind::Link;
    return;
  }
  struct stat info {};
  if (::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // The entry stays in the list as a File of size 0, so stat_error must be checked before
    // trusting either value.
    entry.stat_error = errno;
    return;
  }
  if (S_ISLNK(info.st_mode)) {
    entry.kind = ListedEntry::Kind::Link;  // or replaced by one since the listing
  } else if (S_ISDIR(info.st_mode) && type == DT_UNKNOWN) {
    entry.kind = ListedEntry::Kind::Folder;
  } else {
    entry.size = info.st_size;
  }
}

}  // namespace

FolderListing::FolderListing(FolderListing&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      open_error(other.open_error),
      list_error(other.list_error),
      entries(std::move(other.entries)) {}

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far, which would leak otherwise. The self-assignment check
    // keeps this from closing the one being kept.
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
    open_error = other.open_error;
    list_error = other.list_error;
    entries = std::move(other.entries);
  }
  return *this;
}

FolderListing::~FolderListing() {
  if (fd >= 0) ::close(fd);
}

FolderListing ReadFolderListing(int fd) {
  FolderListing listing;
  listing.fd = fd;
  std::vector<unsigned char> types;
  listing.list_error = ListNames(fd, listing.entries, types);
  for (std::size_t i = 0; i < listing.entries.size(); ++i) Describe(fd, listing.entries[i], types[i]);
  // Sorting has to come after Describe: `types` is matched to the entries by index and is not
  // reordered with them.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return listing;
}

FolderListing ReadSubfolderListing(int parent, const std::string& name) {
  // O_DIRECTORY makes the open fail if the name has stopped being a folder since it was listed.
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    FolderListing failed;
    failed.open_error = errno;
    return failed;
  }
  return ReadFolderListing(fd);
}

}  // namespace zelvo::bootstrap
