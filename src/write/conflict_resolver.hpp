// The questions a write session asks when a managed path already exists.
#pragma once

#include <string>

#include "utils/error.hpp"
#include "write/write_strategy.hpp"

namespace zelvo::write {

class ConflictResolver {
 public:
  virtual ~ConflictResolver() = default;

  // Asked before anything in a protected knowledge area is replaced.
  virtual Result<bool> ConfirmProtected(const std::string& path) = 0;
  // Asked when a managed folder already exists, or a file stands where a
  // folder is wanted.
  virtual Result<WriteStrategy> ResolveDir(const std::string& path, bool is_protected) = 0;
  // Asked when a managed file exists with other content, or a folder stands
  // where a file is wanted.
  virtual Result<WriteStrategy> ResolveFile(const std::string& path, bool is_protected) = 0;
};

}  // namespace zelvo::write
