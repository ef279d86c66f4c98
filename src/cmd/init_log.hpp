// The persistent log of one init run: .zelvo/logs/init-<stamp>.log.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "utils/error.hpp"
#include "utils/time_format.hpp"

namespace zelvo::cmd {

struct InitLog {
  std::string path;
  std::unique_ptr<std::ofstream> file;
};

// Creates the log file (0644, folders 0755); an existing name gets a counter
// ("init-<stamp>-2.log", "-3", ...).
Result<InitLog> CreateInitLog(const std::string& project_dir, utils::TimePoint start);

}  // namespace zelvo::cmd
