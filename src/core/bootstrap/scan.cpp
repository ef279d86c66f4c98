// The walk of the project folder. Only metadata is read (the directory
// listings and one lstat per file), symbolic links are never followed, and
// only the first 1500 references are kept, so memory stays flat however
// large the tree is. Helper threads read listings ahead of the walk; the
// walk itself stays on one thread, so the order of everything it records
// is the same however many threads read.
#include "core/bootstrap/scan.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "core/bootstrap/folder_listing.hpp"
#include "core/bootstrap/listing_prefetch.hpp"
#include "utils/ascii_case.hpp"
#include "utils/files.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::core {
namespace {

constexpr int kMaxScanHelpers = 8;

class Walker {
 public:
  Walker(std::string root, std::set<std::string, std::less<>> excluded, int helpers)
      : root_(std::move(root)), excluded_(std::move(excluded)), prefetch_(helpers) {}

  void WalkFolder(const FolderListing& listing, const std::string& rel) {
    if (listing.list_error != 0) {
      Skip(rel, "open " + Full(rel) + ": " + utils::SystemReason(listing.list_error));
    }
    std::vector<ListingPrefetch::Ticket> tickets = QueueSubfolders(listing);
    // The tickets belong to the first walked folders, in listing order.
    auto ticket = tickets.begin();
    for (const ListedEntry& entry : listing.entries) {
      const bool queued = ticket != tickets.end() && IsWalkedFolder(entry);
      Visit(listing, entry, queued ? *ticket++ : nullptr, rel);
    }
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
  bool IsWalkedFolder(const ListedEntry& entry) const {
    return entry.stat_error == 0 && entry.kind == ListedEntry::Kind::Folder &&
           !excluded_.contains(utils::LowerASCII(entry.name));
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

  void Visit(const FolderListing& parent, const ListedEntry& entry, const ListingPrefetch::Ticket& ticket,
             const std::string& parent_rel) {
    const std::string rel = parent_rel.empty() ? entry.name : parent_rel + "/" + entry.name;
    if (entry.stat_error != 0) {
      Skip(rel, "lstat " + Full(rel) + ": " + utils::SystemReason(entry.stat_error));
      return;
    }
    if (entry.kind == ListedEntry::Kind::Link) return;
    if (entry.kind == ListedEntry::Kind::File) {
      AddFile(rel, entry.size);
      return;
    }
    if (excluded_.contains(utils::LowerASCII(entry.name))) {
      inventory_.Skipped.push_back(rel);
      return;
    }
    ++inventory_.DirCount;
    FolderListing child = ticket ? prefetch_.Take(ticket) : ReadSubfolderListing(parent.fd, entry.name);
    if (child.open_error != 0) {
      Skip(rel, "open " + Full(rel) + ": " + utils::SystemReason(child.open_error));
      return;
    }
    WalkFolder(child, rel);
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
  ListingPrefetch prefetch_;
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
                                              int threads) {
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
  Walker walker(root, std::move(excluded), std::clamp(threads - 1, 0, kMaxScanHelpers));
  walker.inventory().DirCount = 1;
  walker.WalkFolder(ReadFolderListing(fd), "");
  return walker.Finish();
}

}  // namespace zelvo::core
