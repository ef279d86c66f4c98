/*
 * Builds the service, caps how many password hashes run at a time, and turns a caller plus a
 * workspace id into a membership. Hashing and verifying draw on the same slots, so registrations
 * and logins wait for each other. RequireMember runs inside a transaction the operation already
 * holds; RequireMemberFirst opens a short read of its own, before the request body is looked at.
 */
#include "cloud_service/service.hpp"

#include <condition_variable>
#include <mutex>

#include "cloud_service/service_error.hpp"

namespace zelvo::cloud_service {

// Lets only a few password hashes run at once: each takes tens of MiB, and a
// burst of logins must not take the machine's memory with it.
class Service::HashSlots {
 public:
  // A setting of zero or less still gives one slot; with none, Run would wait forever.
  explicit HashSlots(int slots) : free_(std::max(1, slots)) {}
  template <class Work>
  auto Run(Work&& work) {
    {
      // The lock covers the count and not the work, so other threads can take or return slots
      // while a hash is computed.
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return free_ > 0; });
      --free_;
    }
    // A destructor returns the slot even when work() throws. One freed slot can serve one waiter,
    // so notify_one is enough.
    struct Release {
      HashSlots* slots;
      ~Release() {
        {
          std::lock_guard lock(slots->mutex_);
          ++slots->free_;
        }
        slots->changed_.notify_one();
      }
    } release{this};
    return work();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int free_;
};

// options_ is declared before the limiters and slots, so it is filled when they read it; the
// parameter has been moved from by then.
Service::Service(Store& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      account_failures_(options_.login_failures_per_account, options_.login_window),
      address_failures_(options_.login_failures_per_address, options_.login_window),
      registrations_(options_.registrations_per_address, std::chrono::hours(1)),
      hash_slots_(std::make_unique<HashSlots>(options_.concurrent_password_hashes)) {}

Service::~Service() = default;

long long Service::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(options_.now().time_since_epoch()).count();
}

std::string Service::NowText() const { return utils::FormatRFC3339UTC(options_.now()); }

Result<std::string> Service::HashPasswordLimited(std::string_view password) {
  return hash_slots_->Run([&] { return HashPassword(password, options_.password_cost); });
}

bool Service::VerifyPasswordLimited(std::string_view password, const std::string& encoded) {
  return hash_slots_->Run([&] { return VerifyPassword(password, encoded); });
}

Result<Service::Membership> Service::RequireMember(Connection& connection, const Caller& caller,
                                                   std::string_view workspace_id) {
  // A workspace the caller does not belong to is answered as missing: its
  // existence is not the caller's business.
  std::optional<SqlRow> row = ZELVO_TRY(connection.QueryOne(
      "SELECT id, role FROM members WHERE workspace_id = ? AND user_id = ?",
      {std::string(workspace_id), caller.user_id}));
  if (!row) return Fail(ServiceError(404, "Workspace não encontrado."));
  std::optional<Role> role = RoleFromName(row->Text(1));
  if (!role) return Fail(ServiceError(403, "Papel desconhecido neste Workspace."));
  return Membership{row->Text(0), *role};
}

// The answer may be stale once a write begins, so writing operations call RequireMember again in
// their own transaction.
Result<Service::Membership> Service::RequireMemberFirst(const Caller& caller, std::string_view workspace_id) {
  Membership membership;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    membership = ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    return {};
  }));
  return membership;
}

}  // namespace zelvo::cloud_service
