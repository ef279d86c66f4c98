// The walk of the project folder. Only metadata is read (the directory
// listings and one lstat per file), symbolic links are never followed, and
// only the first 1500 references are kept, so memory stays flat however
// large the tree is.
#include "core/bootstrap/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "utils/ascii_case.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::core {
namespace {

struct Entry {
  std::string name;
  unsigned char type;  // DT_* of the listing, DT_UNKNOWN when it did not say
};

class Walker {
 public:
  Walker(std::string root, std::set<std::string, std::less<>> excluded)
      : root_(std::move(root)), excluded_(std::move(excluded)) {}

  void WalkFolder(int fd, const std::string& rel) {
    std::vector<Entry> entries;
    if (int listing_error = List(fd, entries); listing_error != 0) {
      Skip(rel, "open " + Full(rel) + ": " + utils::SystemReason(listing_error));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : entries) Visit(fd, rel, entry);
  }

  projectInventory Finish() {
    inventory_.Root = root_;
    inventory_.Stack.assign(stack_.begin(), stack_.end());
    for (const auto& [name, count] : categories_) inventory_.Categories.push_back({name, count, "detected"});
    std::stable_sort(inventory_.Categories.begin(), inventory_.Categories.end(),
                     [](const auto& a, const auto& b) { return a.Count > b.Count; });
    return std::move(inventory_);
  }

  projectInventory& inventory() { return inventory_; }

 private:
  // Reads the whole listing; the errno of a failure (entries read before it stay).
  static int List(int fd, std::vector<Entry>& entries) {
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
      errno = 0;
      dirent* item = ::readdir(dir);
      if (item == nullptr) {
        error = errno;
        break;
      }
      std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), item->d_type});
    }
    ::closedir(dir);
    return error;
  }

  void Visit(int fd, const std::string& parent, const Entry& entry) {
    const std::string rel = parent.empty() ? entry.name : parent + "/" + entry.name;
    unsigned char type = entry.type;
    struct stat info {};
    bool have_info = false;
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        Skip(rel, "lstat " + Full(rel) + ": " + utils::SystemReason(errno));
        return;
      }
      have_info = true;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_LNK) return;
    if (type == DT_DIR) {
      if (excluded_.contains(utils::LowerASCII(entry.name))) {
        inventory_.Skipped.push_back(rel);
        return;
      }
      ++inventory_.DirCount;
      int child = ::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        Skip(rel, "open " + Full(rel) + ": " + utils::SystemReason(errno));
        return;
      }
      WalkFolder(child, rel);
      ::close(child);
      return;
    }
    if (!have_info && ::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      Skip(rel, "lstat " + Full(rel) + ": " + utils::SystemReason(errno));
      return;
    }
    if (S_ISLNK(info.st_mode)) return;  // replaced by a link since the listing
    AddFile(rel, info.st_size);
  }

  void AddFile(const std::string& rel, std::int64_t size) {
    ++inventory_.FileCount;
    inventory_.SizeBytes += size;
    detectStack(rel, stack_);
    std::string category = detectCategory(rel);
    if (!category.empty()) ++categories_[category];
    if (inventory_.Files.size() < kMaxFileReferences) {
      inventory_.Files.push_back({rel, size, std::move(category)});
    } else {
      inventory_.Truncated = true;
    }
  }

  void Skip(const std::string& rel, const std::string& error) {
    inventory_.Skipped.push_back((rel.empty() ? "." : rel) + ": " + error);
  }

  std::string Full(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  std::string root_;
  std::set<std::string, std::less<>> excluded_;
  projectInventory inventory_;
  std::set<std::string> stack_;
  std::map<std::string, int> categories_;
};

}  // namespace

const std::vector<std::string>& defaultBootstrapExcludes() {
  static const std::vector<std::string> names{"node_modules", ".git", "dist", "build", "coverage", ".cache", "vendor"};
  return names;
}

Result<projectInventory> scanBootstrapProject(const std::string& root, const std::vector<std::string>& exclusions,
                                              int /*threads*/) {
  std::set<std::string, std::less<>> excluded;
  for (const auto& names : {defaultBootstrapExcludes(), exclusions}) {
    for (const std::string& name : names) {
      std::string lowered = utils::LowerASCII(utils::TrimSpace(name));
      if (!lowered.empty()) excluded.insert(std::move(lowered));
    }
  }
  // The root itself may be reached through a link; nothing below it is.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(Errorf("open {}: {}", root, utils::SystemReason(errno)));
  Walker walker(root, std::move(excluded));
  walker.inventory().DirCount = 1;
  walker.WalkFolder(fd, "");
  ::close(fd);
  return walker.Finish();
}

}  // namespace zelvo::core
