/*
 * Turns the setup record into JSON and back, and keeps it in the project's configuration file. One
 * field table drives both directions: encoding walks it to write keys in order, and decoding walks
 * it to look up each key and convert its value. Loading decodes into a fresh record, fills in
 * defaults and hands the record over before validating it, so a caller can tell a malformed file
 * from one that decodes but is not valid. Saving validates first, so an invalid record never
 * reaches the writer.
 */
#include "config/project_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <vector>

#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/files.hpp"
#include "write/writer.hpp"

namespace zelvo::config {
namespace {

using utils::Json;

enum class FieldType { Text, Agent, Boolean };

// One row per JSON key. A Text row must set `text` and a Boolean row `flag`, because the loops
// dereference the pointer that `type` calls for without testing it; the Agent row leaves both
// null.
struct Field {
  const char* key;
  bool legacy;  // read, never written, not a file key
  FieldType type;
  std::string Setup::*text;
  bool Setup::*flag;
};

// The fields in file order, the legacy aliases at their place in the record.
const std::vector<Field>& Fields() {
  // Row order is the order of the written keys. A new field of the record is neither saved nor
  // loaded until it has a row here.
  static const std::vector<Field> fields = {
      {"supervisor_name", false, FieldType::Text, &Setup::supervisor_name, nullptr},
      {"techlead_name", false, FieldType::Text, &Setup::tech_lead_name, nullptr},
      {"orchestrator_name", true, FieldType::Text, &Setup::orchestrator_name, nullptr},
      {"backend_name", false, FieldType::Text, &Setup::backend_name, nullptr},
      {"frontend_name", false, FieldType::Text, &Setup::frontend_name, nullptr},
      {"architect_name", true, FieldType::Text, &Setup::architect_name, nullptr},
      {"qa_name", false, FieldType::Text, &Setup::qa_name, nullptr},
      {"knowledge_name", false, FieldType::Text, &Setup::knowledge_name, nullptr},
      {"bootloader_name", false, FieldType::Text, &Setup::bootloader_name, nullptr},
      {"vault_path", false, FieldType::Text, &Setup::vault_path, nullptr},
      {"agent", false, FieldType::Agent, nullptr, nullptr},
      {"mcp_filesystem", false, FieldType::Boolean, nullptr, &Setup::mcp_filesystem},
      {"mcp_memory", false, FieldType::Boolean, nullptr, &Setup::mcp_memory},
      {"project_dir", false, FieldType::Text, &Setup::project_dir, nullptr},
  };
  return fields;
}

// The size test must come first: std::equal takes only the start of `b` and would read past its
// end if `b` were shorter. The unsigned char parameters keep std::tolower defined for bytes above
// 127.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Returns a pointer into `object`, or null when no key matches, so the object must outlive the
// result. With both "Agent" and "agent" present, FileKeysPreferExact picks "agent", while
// IgnoreCase takes whichever comes first in the object's iteration.
const Json* FindMember(const Json& object, std::string_view key, KeyMatch match) {
  if (match == KeyMatch::FileKeysPreferExact) {
    if (auto exact = object.find(std::string(key)); exact != object.end()) return &*exact;
  }
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualIgnoringCase(it.key(), key)) return &it.value();
  }
  return nullptr;
}

// A null becomes empty text, true becomes "1" and the number 7 becomes "7"; arrays and objects are
// errors that name the key.
Result<std::string> ToText(const Json& value, std::string_view key) {
  switch (value.type()) {
    case Json::value_t::null: return std::string();
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return std::string(value.get<bool>() ? "1" : "0");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return utils::DumpJSON(value);
    default: return Fail(Errorf("campo \"{}\": esperado texto", key));
  }
}

// Any nonzero number is true, and null or empty text is false. Text is compared in lower case but
// not trimmed, so "TRUE" passes while " true" and "yes" are errors.
Result<bool> ToBoolean(const Json& value, std::string_view key) {
  switch (value.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return value.get<double>() != 0;
    case Json::value_t::string: {
      std::string text = value.get<std::string>();
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
      if (text == "true" || text == "1" || text == "t") return true;
      if (text == "false" || text == "0" || text == "f" || text.empty()) return false;
      return Fail(Errorf("campo \"{}\": valor booleano inválido \"{}\"", key, value.get<std::string>()));
    }
    default: return Fail(Errorf("campo \"{}\": esperado booleano", key));
  }
}

}  // namespace

utils::OrderedJson SetupToJSON(const Setup& setup) {
  utils::OrderedJson object = utils::OrderedJson::object();
  for (const Field& field : Fields()) {
    if (field.legacy) continue;
    switch (field.type) {
      case FieldType::Text: object[field.key] = setup.*field.text; break;
      case FieldType::Agent: object[field.key] = setup.agent.String(); break;
      case FieldType::Boolean: object[field.key] = setup.*field.flag; break;
    }
  }
  return object;
}

// A missing key leaves its field as it was, while a null overwrites it with empty text or false.
// Decoding stops at the first bad value with earlier fields already changed, so a caller that
// needs all or nothing should pass a scratch record.
Result<void> DecodeSetup(const Json& object, KeyMatch match, Setup& setup) {
  if (!object.is_object()) return Fail("esperado um objeto JSON");
  for (const Field& field : Fields()) {
    if (field.legacy && match == KeyMatch::FileKeysPreferExact) continue;
    const Json* value = FindMember(object, field.key, match);
    if (value == nullptr) continue;
    switch (field.type) {
      case FieldType::Text: setup.*field.text = ZELVO_TRY(ToText(*value, field.key)); break;
      // The text is stored unchecked and unnormalised; Setup::Validate later refuses anything but
      // the three exact lower-case values.
      case FieldType::Agent: setup.agent = AgentChoice(ZELVO_TRY(ToText(*value, field.key))); break;
      case FieldType::Boolean: setup.*field.flag = ZELVO_TRY(ToBoolean(*value, field.key)); break;
    }
  }
  return {};
}

Result<void> SaveProject(write::Writer& writer, const std::string& project_dir, const Setup& setup) {
  ZELVO_TRY(setup.Validate());
  // A named local, so it lives until both writer calls below are done; an unnamed temporary would
  // be destroyed at the end of this line.
  utils::ConfineWrites in_project(project_dir);
  auto ensured = writer.EnsureDir(utils::JoinPath(project_dir, ".zelvo"), true);
  // A folder step reported as skipped does not stop the save. The same error from WriteFile is not
  // filtered and reaches the caller.
  if (!ensured && !Is(ensured.error(), write::ErrSkipped)) return ensured;
  ZELVO_TRY(writer.WriteFile(ConfigPath(project_dir), utils::DumpJSONFile(SetupToJSON(setup)), true));
  return {};
}

Result<void> LoadProject(const std::string& project_dir, Setup& setup) {
  const std::string path = ConfigPath(project_dir);
  const std::string text = ZELVO_TRY(utils::ReadFileText(path));
  auto parsed = utils::ParseJSON(text);
  if (!parsed) return Fail(Wrap(parsed.error(), fmt::format("configuração inválida em {}: %w", path)));
  Setup decoded;
  if (auto result = DecodeSetup(*parsed, KeyMatch::IgnoreCase, decoded); !result) {
    return Fail(Wrap(result.error(), fmt::format("configuração inválida em {}: %w", path)));
  }
  decoded.ApplyDefaults(project_dir);
  // Assigned before validation and only after a successful decode: LoadProjectIfPresent depends on
  // this order.
  setup = decoded;
  return setup.Validate();
}

Result<std::optional<Setup>> LoadProjectIfPresent(const std::string& project_dir) {
  struct stat info {};
  // Only ENOENT counts as absent; other lstat failures go on to LoadProject, which reports them.
  // Since lstat does not follow links, a dangling link counts as present and ends in a read error.
  if (::lstat(ConfigPath(project_dir).c_str(), &info) != 0 && errno == ENOENT) return std::optional<Setup>();
  Setup setup;
  // An empty project_dir marks a record that was never decoded, because ApplyDefaults fills that
  // field after each successful decode. This needs a non-blank `project_dir` argument.
  if (auto loaded = LoadProject(project_dir, setup); !loaded && setup.project_dir.empty()) return Fail(loaded.error());
  setup.ApplyDefaults(project_dir);
  return std::optional<Setup>(std::move(setup));
}

}  // namespace zelvo::config
