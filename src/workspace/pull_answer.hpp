// Reading a pull answer one file record at a time: the answer of a whole
// team's history may be far larger than memory should hold, and one bad
// record must not cost the others.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

#include "cloud/sync_records.hpp"
#include "utils/error.hpp"

namespace zelvo::workspace {

// What is wrong with one record of the answer; the others go on.
enum class PulledProblem {
  kNone,
  kInvalidText,  // a text that is not valid UTF-8 (a lone surrogate, bad bytes, control characters)
  kTooLarge,     // a text over the per-file limit
  kMalformed,    // a member of the wrong type
};

struct PulledFile {
  cloud::WorkspacePullFile file;
  PulledProblem problem = PulledProblem::kNone;
  bool problem_in_path = false;  // the problem is in the path itself (kInvalidText, kTooLarge)
};

using PulledFileVisitor = std::function<Result<void>(PulledFile&)>;

struct PullAnswerHead {
  std::string status;
  long long workspace_revision = 0;
};

// Reads the answer `{"status", "workspaceRevision", "files": [...]}` from
// `file` (members in any order; unknown ones ignored; null is empty) and
// visits each record of `files` once it is complete, in the answer's order,
// holding one record at a time. Texts are limited to `max_text_bytes`
// decoded bytes. A visitor's error stops the reading and is returned; an
// answer that is not such a JSON object is an error naming the problem.
Result<PullAnswerHead> ReadPullAnswer(std::FILE* file, std::size_t max_text_bytes, const PulledFileVisitor& visit);

}  // namespace zelvo::workspace
