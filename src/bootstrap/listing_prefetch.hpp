// Reads folder listings ahead of the scan's walk on helper threads. The walk
// still visits folders one by one in its own order and asks for each
// listing when it gets there; a listing no helper has started yet is read
// by the asking thread itself, so the walk never waits behind the queue.
// What is read ahead is bounded, so memory stays flat on any tree.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bootstrap/folder_listing.hpp"

namespace zelvo::bootstrap {

class ListingPrefetch {
 public:
  struct Parent;
  struct Task;
  using Ticket = std::shared_ptr<Task>;

  // No helper thread at all when `helpers` is 0: every listing is read inline.
  explicit ListingPrefetch(int helpers);
  ~ListingPrefetch();
  ListingPrefetch(const ListingPrefetch&) = delete;
  ListingPrefetch& operator=(const ListingPrefetch&) = delete;

  // How many more folders may be queued now.
  std::size_t Room() const;

  // Queues the subfolders `names` of the open folder `parent`, given in the
  // order the walk will need them (the first is read first). The prefetch
  // keeps its own descriptor of `parent`; no ticket when it can get none.
  std::vector<Ticket> Queue(int parent, const std::vector<std::string>& names);

  // The listing of a queued folder: ready, awaited, or read right here.
  FolderListing Take(const Ticket& ticket);

 private:
  void Serve();
  void Unqueue(const Ticket& ticket);

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Ticket> queue_;  // the next to read at the back
  std::size_t outstanding_ = 0;
  std::size_t ready_entries_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace zelvo::bootstrap
