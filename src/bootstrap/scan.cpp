// The walk of the project folder. Only metadata is read (the directory
// listings and one lstat per file), symbolic links are never followed, and
// only the first 1500 references are kept, so memory stays flat however
// large the tree is; the walk keeps its own stack and a bounded number of
// open folders, so depth costs neither call stack nor descriptors. Helper threads read listings ahead of the walk; the
// walk itself stays on one thread, so the order of everything it records
// is the same however many threads read.
#include "bootstrap/scan.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>

#include "bootstrap/folder_listing.hpp"
#include "bootstrap/listing_prefetch.hpp"
#include "utils/ascii_case.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

constexpr int kMaxScanHelpers = 8;

// Descriptors the walk keeps open: the folders nearest to where it is. A
// folder further up is opened again through ".." from its child when the
// walk comes back to it, so no depth runs the process out of descriptors.
constexpr std::size_t kOpenLevels = 16;

class Walker {
 public:
  Walker(std::string root, std::set<std::string, std::less<>> excluded, std::set<std::string> excluded_paths,
         int helpers)
      : root_(std::move(root)),
        excluded_(std::move(excluded)),
        excluded_paths_(std::move(excluded_paths)),
        prefetch_(helpers) {}

  // Depth first, in listing order, with its own stack: no recursion, so any
  // depth the file system allows is walked.
  void Walk(FolderListing root_listing) {
    Enter(std::move(root_listing), 0);
    while (!stack_.empty()) {
      Frame& top = stack_.back();
      if (top.next_entry == top.listing.entries.size()) {
        Leave();
        continue;
      }
      const ListedEntry& entry = top.listing.entries[top.next_entry++];
      const bool queued = top.next_ticket < top.tickets.size() && IsWalkedFolder(entry);
      ListingPrefetch::Ticket ticket = queued ? std::move(top.tickets[top.next_ticket++]) : nullptr;
      Visit(entry, ticket);
    }
  }

  ProjectInventory Finish() {
    inventory_.root = root_;
    inventory_.stack.assign(stack_names_.begin(), stack_names_.end());
    for (const auto& [name, count] : categories_) inventory_.categories.push_back({name, count, "detected"});
    std::stable_sort(inventory_.categories.begin(), inventory_.categories.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    return std::move(inventory_);
  }

  ProjectInventory& inventory() { return inventory_; }

 private:
  struct Frame {
    FolderListing listing;  // its descriptor is closed far from the walk's position
    std::vector<ListingPrefetch::Ticket> tickets;
    std::size_t next_entry = 0;
    std::size_t next_ticket = 0;
    std::size_t rel_before = 0;  // the length of rel_ before this folder's name
    dev_t device = 0;            // identity, checked when opened again
    ino_t inode = 0;
  };

  // `rel_` is the folder being listed.
  bool IsWalkedFolder(const ListedEntry& entry) const {
    return entry.stat_error == 0 && entry.kind == ListedEntry::Kind::Folder &&
           !IsExcluded(entry.name, [&] { return rel_.empty() ? entry.name : rel_ + "/" + entry.name; });
  }

  // By name, or by place for the folders given by path (the relative path
  // is only made when there are such folders).
  template <typename RelOf>
  bool IsExcluded(const std::string& name, const RelOf& rel_of) const {
    if (excluded_.contains(utils::LowerASCII(name))) return true;
    return !excluded_paths_.empty() && excluded_paths_.contains(rel_of());
  }

  void Enter(FolderListing listing, std::size_t rel_before) {
    if (listing.list_error != 0) {
      Skip(rel_, "open " + Full(rel_) + ": " + utils::SystemReason(listing.list_error));
    }
    Frame frame;
    frame.tickets = QueueSubfolders(listing);
    frame.listing = std::move(listing);
    frame.rel_before = rel_before;
    stack_.push_back(std::move(frame));
    if (stack_.size() > kOpenLevels) CloseFar(stack_[stack_.size() - 1 - kOpenLevels]);
  }

  // Closes a folder far up the stack, remembering what it was.
  static void CloseFar(Frame& frame) {
    if (frame.listing.fd < 0) return;
    struct stat info {};
    if (::fstat(frame.listing.fd, &info) != 0) return;  // kept open: it cannot be checked again
    frame.device = info.st_dev;
    frame.inode = info.st_ino;
    ::close(frame.listing.fd);
    frame.listing.fd = -1;
  }

  // Back to the parent, opening it again through ".." when it was closed;
  // when that is no longer the same folder (moved meanwhile), the walk ends
  // there with a note instead of reading some other place.
  void Leave() {
    const Frame& child = stack_.back();
    rel_.resize(child.rel_before);
    if (stack_.size() == 1) {
      stack_.pop_back();
      return;
    }
    Frame& parent = stack_[stack_.size() - 2];
    if (parent.listing.fd >= 0) {
      stack_.pop_back();
      return;
    }
    const int reopened = ::openat(child.listing.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    stack_.pop_back();  // the parent stays where it is in the vector
    struct stat info {};
    if (reopened >= 0 && ::fstat(reopened, &info) == 0 && info.st_dev == parent.device &&
        info.st_ino == parent.inode) {
      parent.listing.fd = reopened;
      return;
    }
    if (reopened >= 0) ::close(reopened);
    Skip(rel_, "a pasta mudou de lugar durante a leitura; o restante não foi lido");
    stack_.clear();
  }

  // Hands the first subfolders to the helpers, as many as they have room for.
  std::vector<ListingPrefetch::Ticket> QueueSubfolders(const FolderListing& listing) {
    std::size_t room = prefetch_.Room();
    std::vector<std::string> names;
    for (const ListedEntry& entry : listing.entries) {
      if (names.size() == room) break;
      if (IsWalkedFolder(entry)) names.push_back(entry.name);
    }
    if (names.empty()) return {};
    return prefetch_.Queue(listing.fd, names);
  }

  void Visit(const ListedEntry& entry, const ListingPrefetch::Ticket& ticket) {
    const std::size_t rel_before = rel_.size();
    if (!rel_.empty()) rel_ += '/';
    rel_ += entry.name;
    bool entered = false;
    if (entry.stat_error != 0) {
      Skip(rel_, "lstat " + Full(rel_) + ": " + utils::SystemReason(entry.stat_error));
    } else if (entry.kind == ListedEntry::Kind::File) {
      AddFile(rel_, entry.size);
    } else if (entry.kind == ListedEntry::Kind::Folder) {
      entered = VisitFolder(entry, ticket, rel_before);
    }
    if (!entered) rel_.resize(rel_before);
  }

  bool VisitFolder(const ListedEntry& entry, const ListingPrefetch::Ticket& ticket, std::size_t rel_before) {
    if (IsExcluded(entry.name, [&]() -> const std::string& { return rel_; })) {
      inventory_.skipped.push_back(rel_);
      return false;
    }
    ++inventory_.dir_count;
    FolderListing child = ticket ? prefetch_.Take(ticket) : ReadSubfolderListing(stack_.back().listing.fd, entry.name);
    if (child.open_error != 0) {
      Skip(rel_, "open " + Full(rel_) + ": " + utils::SystemReason(child.open_error));
      return false;
    }
    Enter(std::move(child), rel_before);
    return true;
  }

  void AddFile(const std::string& rel, std::int64_t size) {
    ++inventory_.file_count;
    inventory_.size_bytes += size;
    DetectStack(rel, stack_names_);
    std::string category = DetectCategory(rel);
    if (!category.empty()) ++categories_[category];
    if (inventory_.files.size() < kMaxFileReferences) {
      inventory_.files.push_back({rel, size, std::move(category)});
    } else {
      inventory_.truncated = true;
    }
  }

  void Skip(const std::string& rel, const std::string& error) {
    inventory_.skipped.push_back((rel.empty() ? "." : rel) + ": " + error);
  }

  std::string Full(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  std::string root_;
  std::set<std::string, std::less<>> excluded_;
  std::set<std::string> excluded_paths_;  // relative to the root
  ListingPrefetch prefetch_;
  std::vector<Frame> stack_;
  std::string rel_;  // the folder the walk is in, relative to the root
  ProjectInventory inventory_;
  std::set<std::string> stack_names_;
  std::map<std::string, int> categories_;
};

}  // namespace

const std::vector<std::string>& DefaultBootstrapExcludes() {
  static const std::vector<std::string> names{"node_modules", ".git", "dist", "build", "coverage", ".cache", "vendor"};
  return names;
}

namespace {

// Where each folder lies below the root, as the walk will name it: both are
// resolved, and the walk follows no link below the root, so a folder it
// reaches has the root's real path followed by its relative path.
std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (path.empty() || ::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

std::set<std::string> FoldersBelow(const std::string& root, const std::vector<std::string>& folders) {
  std::set<std::string> below;
  auto real_root = RealPath(root);
  if (!real_root) return below;
  for (const std::string& folder : folders) {
    auto real = RealPath(folder);
    if (!real || *real == *real_root) continue;
    const std::string rel = utils::RelativePath(*real_root, *real);
    if (rel != ".." && !rel.starts_with("../")) below.insert(rel);
  }
  return below;
}

}  // namespace

Result<ProjectInventory> ScanBootstrapProject(const std::string& root, const std::vector<std::string>& exclusions,
                                              int threads, const std::vector<std::string>& excluded_folders) {
  std::set<std::string, std::less<>> excluded{std::string(kZelvoStateFolder)};
  for (const auto& names : {DefaultBootstrapExcludes(), exclusions}) {
    for (const std::string& name : names) {
      std::string lowered = utils::LowerASCII(utils::TrimSpace(name));
      if (!lowered.empty()) excluded.insert(std::move(lowered));
    }
  }
  // The root itself may be reached through a link; nothing below it is.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(Errorf("open {}: {}", root, utils::SystemReason(errno)));
  Walker walker(root, std::move(excluded), FoldersBelow(root, excluded_folders),
                std::clamp(threads - 1, 0, kMaxScanHelpers));
  walker.inventory().dir_count = 1;
  walker.Walk(ReadFolderListing(fd));
  return walker.Finish();
}

}  // namespace zelvo::bootstrap
