#include "bootstrap/listing_prefetch.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <algorithm>

namespace zelvo::bootstrap {
namespace {

// Folders queued and not yet taken. Each batch holds one descriptor of its
// parent until read and each listing read ahead holds its own, so this also
// bounds the descriptors the prefetch keeps open.
constexpr std::size_t kMaxOutstanding = 128;
// Entries of listings read ahead and not yet taken: helpers pause above it.
constexpr std::size_t kMaxReadyEntries = 200000;

}  // namespace

// A descriptor of the folder a batch was queued from, its own: the walk may
// close its copy before the batch is read.
struct ListingPrefetch::Parent {
  explicit Parent(int descriptor) : fd(descriptor) {}
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;
  ~Parent() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

struct ListingPrefetch::Task {
  enum class State { Queued, Reading, Done };
  std::shared_ptr<Parent> parent;
  std::string name;
  State state = State::Queued;
  FolderListing listing;
};

ListingPrefetch::ListingPrefetch(int helpers) {
  for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Serve(); });
}

ListingPrefetch::~ListingPrefetch() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

std::size_t ListingPrefetch::Room() const {
  if (helpers_.empty()) return 0;
  std::lock_guard guard(lock_);
  return kMaxOutstanding - std::min(outstanding_, kMaxOutstanding);
}

std::vector<ListingPrefetch::Ticket> ListingPrefetch::Queue(int parent, const std::vector<std::string>& names) {
  std::vector<Ticket> tickets;
  const int own = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return tickets;  // out of descriptors: the walk reads them itself
  auto shared = std::make_shared<Parent>(own);
  tickets.reserve(names.size());
  for (const std::string& name : names) tickets.push_back(std::make_shared<Task>(Task{shared, name}));
  {
    std::lock_guard guard(lock_);
    outstanding_ += tickets.size();
    // Depth first, the newest folders are needed soonest, their first one first.
    queue_.insert(queue_.end(), tickets.rbegin(), tickets.rend());
  }
  changed_.notify_all();
  return tickets;
}

FolderListing ListingPrefetch::Take(const Ticket& ticket) {
  std::unique_lock guard(lock_);
  --outstanding_;
  if (ticket->state == Task::State::Queued) {
    ticket->state = Task::State::Reading;
    Unqueue(ticket);
    guard.unlock();
    FolderListing listing = ReadSubfolderListing(ticket->parent->fd, ticket->name);
    ticket->parent.reset();
    return listing;
  }
  changed_.wait(guard, [&] { return ticket->state == Task::State::Done; });
  ready_entries_ -= ticket->listing.entries.size();
  changed_.notify_all();
  return std::move(ticket->listing);
}

void ListingPrefetch::Unqueue(const Ticket& ticket) {
  // The walk mostly takes what it queued last: search from the back.
  auto found = std::find(queue_.rbegin(), queue_.rend(), ticket);
  if (found != queue_.rend()) queue_.erase(std::next(found).base());
}

void ListingPrefetch::Serve() {
  std::unique_lock guard(lock_);
  while (true) {
    changed_.wait(guard, [&] { return stopping_ || (!queue_.empty() && ready_entries_ < kMaxReadyEntries); });
    if (stopping_) return;
    // The last folder queued is the walk's very next one, which it reads
    // itself when it gets there; a helper that took it would only make the
    // walk wait. Helpers read the one after it, so both read at once.
    auto next = queue_.size() >= 2 ? queue_.end() - 2 : queue_.end() - 1;
    Ticket task = std::move(*next);
    queue_.erase(next);
    task->state = Task::State::Reading;
    guard.unlock();
    FolderListing listing = ReadSubfolderListing(task->parent->fd, task->name);
    task->parent.reset();
    guard.lock();
    ready_entries_ += listing.entries.size();
    task->listing = std::move(listing);
    task->state = Task::State::Done;
    changed_.notify_all();
  }
}

}  // namespace zelvo::bootstrap
