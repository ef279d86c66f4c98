// The parsed form of a template, shared by the parser and the executor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::templates {

// "." (no fields) or a chain of field names such as ".A.B".
struct Operand {
  std::vector<std::string> fields;
  std::string source;       // as written, for error messages
  std::size_t offset = 0;   // byte offset in the template text
};

struct Node {
  enum class Kind { kText, kValue, kRange };
  Kind kind = Kind::kText;
  std::string text;              // kText
  Operand operand;               // kValue, kRange
  std::vector<Node> body;        // kRange
  std::vector<Node> else_body;   // kRange
};

struct ParsedTemplate {
  std::string name;
  std::string_view text;  // the source, for positions in error messages
  std::vector<Node> nodes;
};

Result<ParsedTemplate> ParseTemplate(std::string_view name, std::string_view text);
Result<std::string> ExecuteParsed(const ParsedTemplate& parsed, const utils::Json& data);

}  // namespace zelvo::templates
