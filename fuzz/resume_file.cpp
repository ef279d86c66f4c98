// Resume files (.zelvo/resume/<id>.json) as found on disk: loading fails
// with an error or gives a state with a project folder; never a crash.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "cmd/init_resume.hpp"
#include "fuzz_input.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"

namespace {

std::string ProjectFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/zelvo-fuzz-resume-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    if (!zelvo::utils::EnsureDir(pattern + "/.zelvo/resume")) std::abort();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string project = ProjectFolder();
  if (!zelvo::utils::WriteFileText(project + "/.zelvo/resume/fuzz.json", zelvo::fuzz::AsText(data, size))) std::abort();
  auto state = zelvo::cmd::LoadInitResume(project, "fuzz");
  if (state) zelvo::fuzz::Require(!state->project_dir.empty(), "a loaded resume state names its project folder");
  return 0;
}
