// The synchronised folder's state files, which a user may hand-edit or a
// crash may cut: `.zelvo/workspace.json` and `.zelvo/files-manifest.json`
// either load or fail with an error, and what loads saves to a file that
// loads back to the same saved text (decode then encode is stable).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "workspace/files_manifest.hpp"
#include "workspace/workspace_state.hpp"

namespace {

using zelvo::fuzz::Require;
namespace fs = std::filesystem;

// One folder serves the whole process: the first call makes it, and later inputs write over the
// files left in it. The static local keeps the returned reference valid between calls.
const std::string& ScratchRoot() {
  static const std::string root = [] {
    std::string pattern = (fs::temp_directory_path() / "zelvo-fuzz-workspace-XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place and returns the same buffer, so it
    // needs the writable string.
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    fs::create_directories(fs::path(made) / ".zelvo");
    return std::string(made);
  }();
  return root;
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the loader opens the path.
void Put(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckManifest(const std::string& root, std::string_view text) {
  const std::string path = root + "/.zelvo/files-manifest.json";
  Put(path, text);
  auto loaded = zelvo::workspace::LoadFilesManifest(root);
  if (!loaded) return;
  Require(zelvo::workspace::SaveFilesManifest(root, *loaded).has_value(), "a loaded manifest saves");
  // Read before the second save writes over the same path. Stability is judged against this first
  // saved text, since the input itself may be laid out differently.
  const std::string saved = Get(path);
  auto again = zelvo::workspace::LoadFilesManifest(root);
  Require(again.has_value(), "a saved manifest loads", saved);
  Require(zelvo::workspace::SaveFilesManifest(root, *again).has_value() && Get(path) == saved,
          "load then save of the files manifest is stable", saved);
}

void CheckState(const std::string& root, std::string_view text) {
  const std::string path = root + "/.zelvo/workspace.json";
  Put(path, text);
  auto loaded = zelvo::workspace::LoadWorkspaceState(root, "");
  if (!loaded) return;
  // Taken before saving, so a value that the file drops or alters shows up as a difference after
  // the reload.
  const std::string first = zelvo::workspace::StateJSON(*loaded).dump();
  Require(zelvo::workspace::SaveWorkspaceState(root, *loaded).has_value(), "a loaded state saves");
  auto again = zelvo::workspace::LoadWorkspaceState(root, "");
  Require(again.has_value(), "a saved state loads", Get(path));
  Require(zelvo::workspace::StateJSON(*again).dump() == first, "load then save of the workspace state is stable",
          first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = zelvo::fuzz::SplitInput(zelvo::fuzz::AsText(data, size), 2);
  // A manifest that does not load ends only this check, so the state half of the input is still
  // tried.
  CheckManifest(ScratchRoot(), parts[0]);
  CheckState(ScratchRoot(), parts[1]);
  return 0;
}
