// The event that reports one file of a bootstrap run: its kind, status and
// level follow the file's status ("created", "updated" or "error").
#pragma once

#include <string>

#include "bootstrap/request.hpp"
#include "events/event.hpp"

namespace zelvo::bootstrap {

events::Event BootstrapFileEvent(std::string step, std::string target, std::string message, BootstrapFileItem item);

}  // namespace zelvo::bootstrap
