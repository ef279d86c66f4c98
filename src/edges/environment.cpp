/*
 * Keeps the variables in a constant map behind a shared pointer. A constructor fills it, directly
 * or through FromProcess; lookups then read it without a lock. With builds a changed map and
 * leaves holders of the old one untouched.
 */
#include "edges/environment.hpp"

#include "utils/process_environment.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::edges {

Environment::Environment() : variables_(std::make_shared<const Variables>()) {}

Environment::Environment(Variables variables)
    : variables_(std::make_shared<const Variables>(std::move(variables))) {}

Environment Environment::FromProcess() {
  Variables variables;
  for (const std::string& entry : utils::EnvironmentEntries()) {
    const auto equals = entry.find('=');
    // An entry with no name is skipped. The split is at the first "=", so "A=b=c" gives A the
    // value "b=c".
    if (equals == std::string::npos || equals == 0) continue;
    // The first of two entries with one name is the one getenv finds.
    variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return Environment(std::move(variables));
}

std::optional<std::string> Environment::Get(std::string_view name) const {
  auto found = variables_->find(name);
  if (found == variables_->end()) return std::nullopt;
  return found->second;
}

std::string Environment::Text(std::string_view name) const { return Get(name).value_or(""); }

// Text returns a temporary, so the trimmed view is copied into a string before that temporary
// ends.
std::string Environment::Trimmed(std::string_view name) const { return std::string(utils::TrimSpace(Text(name))); }

Environment Environment::With(const std::string& name, std::optional<std::string> value) const {
  Variables copy = *variables_;
  if (value) {
    copy.insert_or_assign(name, std::move(*value));
  } else {
    copy.erase(name);
  }
  return Environment(std::move(copy));
}

}  // namespace zelvo::edges
