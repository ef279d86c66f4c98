// The asset tree of zelvo: every file under assets/ in the source tree,
// compiled into the executable (templates, agent definitions, hook scripts,
// the vault template and the bootstrap prompts).
#pragma once

#include <span>

#include "embedded/file_system.hpp"

namespace zelvo::embedded {

// The generated table behind Files(), sorted by path.
std::span<const RawFile> AssetTable();

// The asset tree, built once on first use.
const FileSystem& Files();

}  // namespace zelvo::embedded
