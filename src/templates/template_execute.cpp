// Execution of a parsed template against JSON data.
#include <algorithm>
#include <cmath>

#include "templates/template_syntax.hpp"

namespace zelvo::templates {
namespace {

using utils::Json;

// Shortest round-trip digits, written without an exponent: numbers in the
// output read as plain decimals (1e+21 becomes 1000000000000000000000).
std::string PlainDecimal(double value) {
  // Traced for 1.5e-07: mantissa "1.5", exponent -7, digits "15" with one integer digit, so the
  // point belongs at 1 - 7 = -6 and the result is "0." plus six zeros plus "15".
  std::string shortest = fmt::format("{}", value);
  auto e = shortest.find('e');
  // Infinity and NaN have no digits to shift, and text without an exponent is already plain.
  if (!std::isfinite(value) || e == std::string::npos) return shortest;
  int exponent = std::stoi(shortest.substr(e + 1));
  std::string mantissa = shortest.substr(0, e);
  std::string sign;
  // The sign is set aside so that it is not counted among the integer digits.
  if (mantissa.starts_with('-')) {
    sign = "-";
    mantissa.erase(0, 1);
  }
  auto point = mantissa.find('.');
  std::string digits = mantissa;
  int integer_digits = static_cast<int>(mantissa.size());
  if (point != std::string::npos) {
    digits.erase(point, 1);
    integer_digits = static_cast<int>(point);
  }
  // Where the decimal point falls, counted from the left end of `digits`; zero or less puts it
  // before the first digit.
  int point_at = integer_digits + exponent;
  int count = static_cast<int>(digits.size());
  if (point_at <= 0) return sign + "0." + std::string(-point_at, '0') + digits;
  // For 2.5e+20 the digits are "25" and the point belongs at 21, so 19 zeros are appended.
  if (point_at >= count) return sign + digits + std::string(point_at - count, '0');
  return sign + digits.substr(0, point_at) + "." + digits.substr(point_at);
}

// Strings come out raw, without quotes or escapes, because the text goes straight into the output.
std::string Printed(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    // Kept apart from signed integers: values above the std::int64_t maximum would not survive the
    // other branch.
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return PlainDecimal(value.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
      return utils::FormatValue(value);
    default:
      // null (an absent optional value) prints as nothing.
      return {};
  }
}

std::string_view TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "object";
    default: return "null";
  }
}

// Walks the node tree and appends to one buffer. Walk and Range call each other, with `dot` as the
// current value that fields are resolved against. The parsed template is held by reference and
// must outlive the executor, and Run moves the buffer out, so one executor serves one run.
class Executor {
 public:
  explicit Executor(const ParsedTemplate& parsed) : parsed_(parsed) {}

  Result<std::string> Run(const Json& data) {
    ZELVO_TRY(Walk(parsed_.nodes, data));
    // The explicit move is needed because a member is not moved implicitly on return. On an error
    // the line above has already returned, and the partial output is dropped with the executor.
    return std::move(out_);
  }

 private:
  // template: <name>:<line>:<col>: executing "<name>" at <.Field>: <what>
  // where <col> is the byte offset of the operand within its line.
  Error ErrorAt(const Operand& operand, std::string_view what) const {
    std::string_view before = parsed_.text.substr(0, operand.offset);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t line_start = before.rfind('\n');
    std::size_t column = line_start == std::string_view::npos ? operand.offset
                                                               : operand.offset - line_start - 1;
    return Errorf("template: {}:{}:{}: executing \"{}\" at <{}>: {}", parsed_.name, line, column,
                  parsed_.name, operand.source, what);
  }

  // Follows the fields one level at a time: ".A.B" finds A in `dot`, then B in A's value. With no
  // fields, as for ".", it returns `dot` itself. The pointer leads into the caller's data, so
  // nothing is copied and the data must stay unchanged while it is used.
  Result<const Json*> Resolve(const Operand& operand, const Json& dot) const {
    const Json* value = &dot;
    for (const std::string& field : operand.fields) {
      // A null on the way ends here too, so ".A.B" with a null A is an error rather than empty
      // output.
      if (!value->is_object()) {
        return Fail(ErrorAt(operand, fmt::format("can't evaluate field {} in type {}", field,
                                                 TypeName(*value))));
      }
      auto member = value->find(field);
      if (member == value->end()) {
        return Fail(ErrorAt(operand, fmt::format("can't evaluate field {}", field)));
      }
      value = &*member;
    }
    return value;
  }

  Result<void> Walk(const std::vector<Node>& nodes, const Json& dot) {
    for (const Node& node : nodes) {
      switch (node.kind) {
        case Node::Kind::kText:
          out_ += node.text;
          break;
        case Node::Kind::kValue:
          // A member that is present but null prints nothing, whereas an absent member has already
          // failed in Resolve.
          out_ += Printed(*ZELVO_TRY(Resolve(node.operand, dot)));
          break;
        case Node::Kind::kRange:
          ZELVO_TRY(Range(node, dot));
          break;
      }
    }
    return {};
  }

  // Lists by element, objects by member value in key order; null (and an
  // empty list or object) runs the else branch.
  Result<void> Range(const Node& node, const Json& dot) {
    const Json& list = *ZELVO_TRY(Resolve(node.operand, dot));
    // Strings are refused as well, not walked by character.
    if (!list.is_null() && !list.is_array() && !list.is_object()) {
      return Fail(ErrorAt(node.operand, fmt::format("range can't iterate over {}", Printed(list))));
    }
    // empty() is true for null, so null needs no case of its own. The else branch keeps the outer
    // `dot`, and without an else its node list is empty and writes nothing.
    if (list.empty()) return Walk(node.else_body, dot);
    // Each element becomes `dot` for the body, so a field there is looked up in the element;
    // fields of the outer value can't be reached from inside.
    for (const Json& element : list) ZELVO_TRY(Walk(node.body, element));
    return {};
  }

  const ParsedTemplate& parsed_;
  std::string out_;
};

}  // namespace

Result<std::string> ExecuteParsed(const ParsedTemplate& parsed, const Json& data) {
  Executor executor(parsed);
  return executor.Run(data);
}

}  // namespace zelvo::templates
