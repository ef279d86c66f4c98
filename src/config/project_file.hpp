// The project configuration file <project>/.zelvo/config.json and the JSON
// form of the setup record (also used by resume files and --config files).
#pragma once

#include <optional>
#include <string>

#include "config/setup.hpp"
#include "utils/json.hpp"
#include "write/writer.hpp"

namespace zelvo::config {

// The twelve file keys in their fixed order; the legacy aliases are never written.
utils::OrderedJson SetupToJSON(const Setup& setup);

// How keys of a JSON object are matched to the record's fields.
enum class KeyMatch {
  // The read keys, ignoring letter case, legacy aliases included.
  IgnoreCase,
  // The file keys only: an exact match first, then one ignoring case.
  FileKeysPreferExact,
};

// Decodes an object into `setup`, converting plain types (a boolean from
// "true", "false", "1", "0" or a number; a text from a number or boolean).
Result<void> DecodeSetup(const utils::Json& object, KeyMatch match, Setup& setup);

// Validates, then writes the file through `writer`.
Result<void> SaveProject(write::Writer& writer, const std::string& project_dir, const Setup& setup);

// Reads, decodes, applies defaults and validates. `setup` holds the record
// as decoded even when validation fails; it stays empty when the file is
// missing or malformed.
Result<void> LoadProject(const std::string& project_dir, Setup& setup);

// The project's stored setup, with defaults applied: nothing when the file
// does not exist; an error naming the file (and, for bad JSON, the line and
// column) when it exists but cannot be read, parsed or decoded. A file that
// decodes but fails validation is still the user's and is returned as is.
// Commands that write where the setup points use this: a damaged file must
// never send them to the default vault.
Result<std::optional<Setup>> LoadProjectIfPresent(const std::string& project_dir);

}  // namespace zelvo::config
