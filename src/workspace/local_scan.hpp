// The files of a workspace folder that a synchronisation carries.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::workspace {

// One local file as a visitor sees it. `content` is valid only during the
// visit, so a scan of a large folder keeps one file in memory at a time.
struct localFile {
  std::string absolute_path;
  std::string relative_path;  // "/" separated
  std::string_view content;
  std::string hash;           // checksumBytes(content)
  // False when the relative path is not valid UTF-8: such a name cannot
  // travel in JSON unchanged, so the file is not read (content and hash
  // stay empty).
  bool valid_name = true;
};

using LocalFileVisitor = std::function<Result<void>(const localFile&)>;

// Walks `root` without following links to folders and without entering the
// ignored folders or the conflict folder (the starting folder itself is
// always entered), and visits every file that is not skipped by name, not
// larger than 2 MiB and not binary, in ascending byte order of relative
// path. The first folder that cannot be listed, file that cannot be read,
// visitor failure or cancellation stops the scan with that error.
Result<void> scanLocalFiles(const Context& ctx, const std::string& root, const LocalFileVisitor& visit);

}  // namespace zelvo::workspace
