// Copying whole parts of the asset tree to disk through the caller's
// writer: templates are rendered, other files copied byte for byte,
// and a preserved folder (ErrSkipped) silently keeps its contents unwritten.
#pragma once

#include <functional>
#include <string>

#include "embedded/file_system.hpp"
#include "templates/data.hpp"
#include "utils/error.hpp"
#include "write/writer.hpp"

namespace zelvo::templates {

// Rewrites a rendered file before it is written: given its path in the tree,
// its target path on disk, its rendered content and the data.
using TransformFunc = std::function<Result<std::string>(
    const std::string& source_path, const std::string& target_path, const std::string& content,
    const Data& data)>;

// Writes every file directly inside prompts/ of the tree (not its
// sub-folders) into `target_dir`, rendered, without the ".tmpl" ending.
Result<void> CopyPromptTemplates(write::Writer& writer, const std::string& target_dir, bool force, const Data& data);
Result<void> CopyPromptTemplates(write::Writer& writer, const embedded::FileSystem& files,
                                 const std::string& target_dir, bool force, const Data& data);

// Copies the sub-tree `source_dir` into `target_dir`: folders first, then
// their contents, entries in name order; files are rendered (and passed
// through `transform` when given) and written without one trailing ".tmpl".
// The first error stops the copy, leaving what was already written.
Result<void> CopyEmbeddedDir(write::Writer& writer, const std::string& source_dir, const std::string& target_dir,
                             const Data& data, bool force, const TransformFunc& transform = nullptr);
Result<void> CopyEmbeddedDir(write::Writer& writer, const embedded::FileSystem& files, const std::string& source_dir,
                             const std::string& target_dir, const Data& data, bool force,
                             const TransformFunc& transform = nullptr);

}  // namespace zelvo::templates
