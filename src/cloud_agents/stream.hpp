// The byte streams the server talks over: standard input and output in a
// real run, texts in tests.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::cloud_agents {

// Reads up to `size` bytes into `data`; 0 means the input has ended.
using ReadFunc = std::function<Result<std::size_t>(char* data, std::size_t size)>;
// Writes every byte or fails.
using WriteFunc = std::function<Result<void>(std::string_view bytes)>;

// The two ends over file descriptors (interrupted calls are repeated). The
// reader gives up waiting, with an error, once `ctx` is cancelled.
ReadFunc DescriptorReader(int fd, const Context& ctx);
WriteFunc DescriptorWriter(int fd);

}  // namespace zelvo::cloud_agents
