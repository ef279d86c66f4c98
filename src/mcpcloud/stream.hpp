// The byte streams the server talks over: standard input and output in a
// real run, texts in tests.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::mcpcloud {

// Reads up to `size` bytes into `data`; 0 means the input has ended.
using ReadFunc = std::function<Result<std::size_t>(char* data, std::size_t size)>;
// Writes every byte or fails.
using WriteFunc = std::function<Result<void>(std::string_view bytes)>;

// The two ends over file descriptors (interrupted calls are repeated).
ReadFunc DescriptorReader(int fd);
WriteFunc DescriptorWriter(int fd);

}  // namespace zelvo::mcpcloud
