// The files of a workspace folder that a synchronisation carries.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::workspace {

// Why a local file is met but neither read nor sent.
enum class LocalSkip {
  kNone,
  kInvalidName,     // the relative path is not valid UTF-8: it cannot travel in JSON unchanged
  kUnsendableName,  // the service would clean the name to another one (see UnsendableNameReason)
  kNameClash,       // another local name cleans to this one: the pull could not tell them apart
  kSymbolicLink,    // a link, to a file or a folder: never read through, never followed
};

// One local file as a visitor sees it. `content` is valid only during the
// visit, so a scan of a large folder keeps one file in memory at a time.
struct LocalFile {
  std::string absolute_path;
  std::string relative_path;  // "/" separated
  std::string_view content;
  std::string hash;           // ChecksumBytes(content)
  // When not kNone the file was not read: content and hash stay empty.
  LocalSkip skip = LocalSkip::kNone;
};

using LocalFileVisitor = std::function<Result<void>(const LocalFile&)>;

// Walks `root` without following any symbolic link and without entering the
// ignored folders or the conflict folder (the starting folder itself is
// always entered), and visits every file that is not skipped by name, not
// larger than 2 MiB (checked before anything is read) and not binary, in
// ascending byte order of relative path; links and names that cannot be
// sent are visited too, marked and unread. A file or folder that vanishes
// during the walk is passed over. The first folder that cannot be listed,
// file that cannot be read, visitor failure or cancellation stops the scan
// with that error.
Result<void> ScanLocalFiles(const Context& ctx, const std::string& root, const LocalFileVisitor& visit);

}  // namespace zelvo::workspace
