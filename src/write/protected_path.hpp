// Knowledge areas of a vault that are never overwritten without an explicit
// confirmation.
#pragma once

#include <string_view>

namespace zelvo::write {

// True when the path, wrapped in one "/" on each side, contains
// "/AI/Memory/", "/AI/Decisions/", "/AI/Context/", "/Knowledge/" or
// "/Projects/" anywhere (case-sensitive).
bool IsProtectedKnowledgePath(std::string_view path);

// The same test on the part of `path` below the vault folder, for paths
// inside the vault only: a project kept under ~/Projects/ is not knowledge.
// Both paths absolute and clean. Without a vault folder, the whole path is
// tested.
bool IsProtectedKnowledgePath(std::string_view path, std::string_view vault_dir);

}  // namespace zelvo::write
