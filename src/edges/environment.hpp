// The environment as one command reads it: copied once at start, then
// looked up. Commands and the cloud client read their variables here, so a
// test hands them an environment of its own instead of changing the
// process's; a copy is cheap (the variables are shared).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zelvo::edges {

class Environment {
 public:
  using Variables = std::map<std::string, std::string, std::less<>>;

  // No variables at all.
  Environment();
  explicit Environment(Variables variables);

  // The process environment as it is now.
  static Environment FromProcess();

  // nullopt when the variable is not set.
  std::optional<std::string> Get(std::string_view name) const;
  // Empty when unset, for the readers to which unset and empty mean the same.
  std::string Text(std::string_view name) const;
  // Text without the blanks around it.
  std::string Trimmed(std::string_view name) const;

  // The same environment with one variable set (nullopt removes it).
  Environment With(const std::string& name, std::optional<std::string> value) const;

 private:
  std::shared_ptr<const Variables> variables_;
};

}  // namespace zelvo::edges
