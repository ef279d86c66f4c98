// Knowledge areas of a vault that are never overwritten without an explicit
// confirmation.
#pragma once

#include <string_view>

namespace zelvo::utils {

// True when the path, wrapped in one "/" on each side, contains
// "/AI/Memory/", "/AI/Decisions/", "/AI/Context/", "/Knowledge/" or
// "/Projects/" anywhere (case-sensitive).
bool IsProtectedKnowledgePath(std::string_view path);

}  // namespace zelvo::utils
