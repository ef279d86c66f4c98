/*
 * Turns a resume id into the state an interrupted init continues from. LoadInitResume checks the
 * id before building a path from it, reads and parses the JSON file, and hands it to Decode, which
 * copies the members one at a time. Parse and decode errors are wrapped with the file's path, and
 * the first bad member ends the decoding.
 */
#include "cmd/init_resume.hpp"

#include <fmt/format.h>

#include "config/project_file.hpp"
#include "utils/clean_path.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cmd {
namespace {

// The resume id names a file inside the resume folder and nothing else.
bool SafeID(const std::string& id) {
  // The id is joined into a path, so separators are refused anywhere in it: "a/b" fails on the
  // slash.
  return id.find('/') == std::string::npos && id.find('\\') == std::string::npos && id != "." && id != "..";
}

template <class T>
Result<void> Member(const utils::Json& object, const char* key, T& target) {
  // An absent or null member is not an error: the target keeps the default its struct gave it.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  try {
    // A value of another type throws and is reported by key: "force": "yes" fails for the bool
    // instead of being converted.
    target = it->get<T>();
  } catch (const utils::Json::exception&) {
    return Fail(Errorf("campo \"{}\" com tipo inválido", key));
  }
  return {};
}

Result<InitResumeOptions> DecodeOptions(const utils::Json& object) {
  InitResumeOptions options;
  if (object.is_null()) return options;
  if (!object.is_object()) return Fail("campo \"options\" deve ser um objeto");
  ZELVO_TRY(Member(object, "runtime", options.runtime));
  ZELVO_TRY(Member(object, "force", options.force));
  ZELVO_TRY(Member(object, "safe", options.safe));
  ZELVO_TRY(Member(object, "dry_run", options.dry_run));
  ZELVO_TRY(Member(object, "skip_install", options.skip_install));
  ZELVO_TRY(Member(object, "verbose", options.verbose));
  ZELVO_TRY(Member(object, "mcp_filesystem", options.mcp_filesystem));
  ZELVO_TRY(Member(object, "mcp_memory", options.mcp_memory));
  return options;
}

Result<InitResumeState> Decode(const utils::Json& json) {
  if (!json.is_object()) return Fail("esperado um objeto JSON");
  InitResumeState state;
  ZELVO_TRY(Member(json, "id", state.id));
  ZELVO_TRY(Member(json, "created_at", state.created_at));
  ZELVO_TRY(Member(json, "project_dir", state.project_dir));
  ZELVO_TRY(Member(json, "stage", state.stage));
  ZELVO_TRY(Member(json, "pending", state.pending));
  if (auto setup = json.find("setup"); setup != json.end() && !setup->is_null()) {
    ZELVO_TRY(config::DecodeSetup(*setup, config::KeyMatch::FileKeysPreferExact, state.setup));
  }
  // Without an "options" member a null value is passed, which DecodeOptions answers with the
  // defaults.
  state.options = ZELVO_TRY(DecodeOptions(json.contains("options") ? json["options"] : utils::Json()));
  return state;
}

}  // namespace

Result<InitResumeState> LoadInitResume(const std::string& project_dir, const std::string& id) {
  if (utils::IsBlank(id)) return Fail("id de resume é obrigatório");
  if (!SafeID(id)) return Fail(Errorf("id de resume inválido: {}", id));
  const std::string path = utils::JoinPath(project_dir, ".zelvo/resume/" + id + ".json");
  const std::string text = ZELVO_TRY(utils::ReadFileText(path));
  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(Wrap(parsed.error(), fmt::format("arquivo de resume inválido {}: %w", path)));
  auto state = Decode(*parsed);
  if (!state) return Fail(Wrap(state.error(), fmt::format("arquivo de resume inválido {}: %w", path)));
  if (utils::IsBlank(state->project_dir)) state->project_dir = project_dir;
  return state;
}

}  // namespace zelvo::cmd
