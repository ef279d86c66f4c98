// The process environment as threads share it: $PATH is rewritten while the
// bridge's threads look programs up and start children, so every read and
// every change goes through the one lock here.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::utils {

// The lock under which the environment is read and rewritten.
std::mutex& ProcessEnvironmentLock();

// A variable's value under the lock; nullopt when it is not set.
std::optional<std::string> GetEnvironment(const std::string& name);

// A variable's value under the lock; empty when it is not set, for the many
// readers to which unset and empty mean the same.
std::string EnvironmentText(const std::string& name);

// EnvironmentText without the blanks around it; empty when unset or blank.
std::string TrimmedEnvironment(const std::string& name);

// The search path ($PATH) under the lock; empty when it is not set.
std::string SearchPath();

// Every "NAME=value" entry of the environment, copied under the lock.
std::vector<std::string> EnvironmentEntries();

}  // namespace zelvo::utils
