// The key under which a vault is registered in obsidian.json.
#pragma once

#include <string>

namespace zelvo::obsidian {

// The first 16 lower-case hexadecimal characters of the SHA-1 of the cleaned,
// lower-cased path. Paths that differ only in letter case share an id, so the
// registration adds a numeric suffix when an id is taken.
std::string VaultID(const std::string& path);

}  // namespace zelvo::obsidian
