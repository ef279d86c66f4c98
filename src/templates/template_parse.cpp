// Lexing and parsing of templates: text and {{ actions }} into a node tree.
#include <algorithm>
#include <optional>

#include "templates/template_syntax.hpp"

namespace zelvo::templates {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";
// Used both for trimming and for splitting an action into words, so an action may run over several
// lines.
constexpr std::string_view kSpaces = " \t\r\n";

bool IsSpace(char c) { return kSpaces.find(c) != std::string_view::npos; }

// "{{- " : the marker counts only when white space follows it, so that
// "{{-3}}" stays an (unsupported) action rather than a trim.
bool HasLeftTrimMarker(std::string_view after_open) {
  return after_open.size() >= 2 && after_open[0] == '-' && IsSpace(after_open[1]);
}

// " -}}" : likewise, white space must precede the marker.
bool HasRightTrimMarker(std::string_view before_close) {
  return before_close.size() >= 2 && before_close.back() == '-' &&
         IsSpace(before_close[before_close.size() - 2]);
}

// Text of white space alone gives an empty view, which EmitText then drops.
std::string_view TrimLeftSpaces(std::string_view text) {
  auto first = text.find_first_not_of(kSpaces);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRightSpaces(std::string_view text) {
  auto last = text.find_last_not_of(kSpaces);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::size_t LineAt(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// A piece of the template: literal text, or the inside of one action with
// its delimiters and trim markers removed.
struct Item {
  bool is_action = false;
  std::string_view text;
  std::size_t offset = 0;  // where `text` starts in the template
  std::size_t line = 0;    // line of the action's "{{"
};

// One word of an action. Its offset counts from the start of the whole template, not of the
// action, because execution errors derive line and column from it.
struct Token {
  std::string_view text;
  std::size_t offset = 0;
};

// Works in two passes: Lex cuts the text into items_, then ParseList and ParseRange consume them
// recursively through the shared next_. Items and tokens are views into the template text, which
// must outlive the parser, while nodes copy the strings they keep. Neither items_ nor next_ is
// reset, so a parser is good for one Parse call.
class Parser {
 public:
  Parser(std::string_view name, std::string_view text) : name_(name), text_(text) {}

  Result<std::vector<Node>> Parse() {
    ZELVO_TRY(Lex());
    std::vector<Node> nodes;
    auto stop = ZELVO_TRY(ParseList(nodes));
    // No range is open at the top level, so a stop here is a stray one. The doubled braces in the
    // format print as single ones, giving "unexpected {{end}}".
    if (stop) return Fail(ErrorAt(stop->line, fmt::format("unexpected {{{{{}}}}}", stop->word)));
    return nodes;
  }

 private:
  // The action that ended a list: "end" or "else".
  struct Stop {
    std::string_view word;
    std::size_t line = 0;
  };

  Error ErrorAt(std::size_t line, std::string_view what) const {
    return Errorf("template: {}:{}: {}", name_, line, what);
  }

  void EmitText(std::string_view text, std::size_t offset) {
    if (!text.empty()) items_.push_back({false, text, offset, 0});
  }

  // `pos` is the first byte not yet consumed, and `trim_next` carries a right trim marker over to
  // the text after it. In "a {{- .X -}} b" the first chunk "a " is cut to "a", the inside ".X -"
  // loses two characters to become ".X", and the last chunk " b" becomes "b".
  Result<void> Lex() {
    std::size_t pos = 0;
    bool trim_next = false;
    while (true) {
      std::size_t open = text_.find(kOpen, pos);
      std::string_view chunk =
          text_.substr(pos, open == std::string_view::npos ? std::string_view::npos : open - pos);
      if (trim_next) {
        std::string_view trimmed = TrimLeftSpaces(chunk);
        // Moves on by the number of bytes cut, so that the item's offset still matches its trimmed
        // text.
        pos += chunk.size() - trimmed.size();
        chunk = trimmed;
      }
      if (open == std::string_view::npos) {
        EmitText(chunk, pos);
        return {};
      }
      bool trim_before = HasLeftTrimMarker(text_.substr(open + kOpen.size()));
      EmitText(trim_before ? TrimRightSpaces(chunk) : chunk, pos);
      std::size_t line = LineAt(text_, open);
      // The 2 covers the dash and the one white-space character that makes it a marker.
      std::size_t inside = open + kOpen.size() + (trim_before ? 2 : 0);
      // Comments are handled before the search for the closing braces, so "}}" inside a comment
      // does not end it.
      if (text_.substr(inside).starts_with("/*")) {
        std::size_t comment_end = text_.find("*/", inside + 2);
        if (comment_end == std::string_view::npos) return Fail(ErrorAt(line, "unclosed comment"));
        std::size_t after = comment_end + 2;
        std::string_view rest = text_.substr(after);
        if (rest.starts_with(kClose)) {
          // Clears a marker left by the previous action, which would otherwise trim the text after
          // this comment too.
          trim_next = false;
          pos = after + kClose.size();
        } else if (rest.size() >= 2 && IsSpace(rest[0]) && rest[1] == '-' &&
                   rest.substr(2).starts_with(kClose)) {
          trim_next = true;
          pos = after + 2 + kClose.size();
        } else {
          return Fail(ErrorAt(line, "comment ends before closing delimiter"));
        }
        continue;
      }
      std::size_t close = text_.find(kClose, inside);
      if (close == std::string_view::npos) return Fail(ErrorAt(line, "unclosed action"));
      std::string_view inner = text_.substr(inside, close - inside);
      // Assigned for every action, so a marker affects just the chunk that follows it.
      trim_next = HasRightTrimMarker(inner);
      if (trim_next) inner.remove_suffix(2);
      // An empty action is still stored, and ParseList rejects it with its line number.
      items_.push_back({true, inner, inside, line});
      pos = close + kClose.size();
    }
  }

  // Splits at white space alone: " range .List " gives "range" at 1 and ".List" at 7, each plus
  // the item's own offset.
  static std::vector<Token> Tokens(const Item& item) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (true) {
      std::size_t start = item.text.find_first_not_of(kSpaces, pos);
      if (start == std::string_view::npos) return tokens;
      std::size_t end = item.text.find_first_of(kSpaces, start);
      if (end == std::string_view::npos) end = item.text.size();
      tokens.push_back({item.text.substr(start, end - start), item.offset + start});
      pos = end;
    }
  }

  // Bytes from 0x80 up are accepted without decoding, which admits UTF-8 names. The parameter must
  // be unsigned: as a signed char such a byte would be negative and fail the comparison.
  static bool IsIdentifierStart(unsigned char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
  }

  static bool IsIdentifier(std::string_view word) {
    if (word.empty() || !IsIdentifierStart(word[0])) return false;
    return std::all_of(word.begin(), word.end(), [](unsigned char c) {
      return IsIdentifierStart(c) || (c >= '0' && c <= '9');
    });
  }

  // Actions of the full language that these templates deliberately lack.
  static bool IsUnsupportedKeyword(std::string_view word) {
    for (std::string_view keyword : {"if", "with", "define", "template", "block", "break", "continue", "nil"}) {
      if (word == keyword) return true;
    }
    return false;
  }

  // "." or ".Field" or ".Field.Field...".
  Result<Operand> ParseOperand(const Token& token, std::size_t line) const {
    // The source text and offset are kept for errors that show up during execution.
    Operand operand{{}, std::string(token.text), token.offset};
    if (token.text == ".") return operand;
    if (!token.text.starts_with('.')) {
      // Tested before IsIdentifier, which these words would also satisfy, to give the more exact
      // message.
      if (IsUnsupportedKeyword(token.text)) {
        return Fail(ErrorAt(line, fmt::format("action \"{}\" is not supported", token.text)));
      }
      if (IsIdentifier(token.text)) {
        return Fail(ErrorAt(line, fmt::format("function \"{}\" not defined", token.text)));
      }
      return Fail(ErrorAt(line, fmt::format("unexpected \"{}\" in command", token.text)));
    }
    // Traced for ".A.B": "A.B" yields the field A and leaves "B", which has no dot and ends the
    // loop. An empty part, as in ".A." or "..A", is no identifier and is rejected.
    std::string_view rest = token.text.substr(1);
    while (true) {
      std::size_t dot = rest.find('.');
      std::string_view field = rest.substr(0, dot);
      if (!IsIdentifier(field)) {
        return Fail(ErrorAt(line, fmt::format("bad field reference \"{}\"", token.text)));
      }
      operand.fields.emplace_back(field);
      if (dot == std::string_view::npos) return operand;
      rest = rest.substr(dot + 1);
    }
  }

  // Names the first word beyond the allowed count: "{{ end x }}" reports "x" in end.
  Result<void> RejectExtra(const std::vector<Token>& tokens, std::size_t allowed,
                           std::string_view context, std::size_t line) const {
    if (tokens.size() <= allowed) return {};
    return Fail(ErrorAt(line, fmt::format("unexpected \"{}\" in {}", tokens[allowed].text, context)));
  }

  // Parses nodes until the items run out (nullopt) or until an "end" or
  // "else" action, which is returned for the caller to judge.
  Result<std::optional<Stop>> ParseList(std::vector<Node>& nodes) {
    while (next_ < items_.size()) {
      // Steps past the item at once, so after a stop the caller resumes behind the "end" or
      // "else". The reference stays valid because items_ no longer grows after Lex.
      const Item& item = items_[next_++];
      if (!item.is_action) {
        nodes.push_back(Node{Node::Kind::kText, std::string(item.text), {}, {}, {}});
        continue;
      }
      std::vector<Token> tokens = Tokens(item);
      if (tokens.empty()) return Fail(ErrorAt(item.line, "missing value for command"));
      // A view into the template text, not into `tokens`, so it may leave in a Stop after the
      // vector is gone.
      std::string_view word = tokens[0].text;
      if (word == "end" || word == "else") {
        ZELVO_TRY(RejectExtra(tokens, 1, word, item.line));
        return std::optional<Stop>(Stop{word, item.line});
      }
      if (word == "range") {
        nodes.push_back(ZELVO_TRY(ParseRange(tokens, item.line)));
        continue;
      }
      // Parsed before the check for extra words, so "{{ if .X }}" is reported as an unsupported
      // action rather than for its second word.
      Operand operand = ZELVO_TRY(ParseOperand(tokens[0], item.line));
      ZELVO_TRY(RejectExtra(tokens, 1, "command", item.line));
      nodes.push_back(Node{Node::Kind::kValue, {}, std::move(operand), {}, {}});
    }
    return std::optional<Stop>();
  }

  Result<Node> ParseRange(const std::vector<Token>& tokens, std::size_t line) {
    if (tokens.size() < 2) return Fail(ErrorAt(line, "missing value for range"));
    ZELVO_TRY(RejectExtra(tokens, 2, "range", line));
    Node range{Node::Kind::kRange, {}, ZELVO_TRY(ParseOperand(tokens[1], line)), {}, {}};
    // A nested range is parsed by the recursion and consumes its own "end", so the stop returned
    // here belongs to this range.
    auto stop = ZELVO_TRY(ParseList(range.body));
    if (stop && stop->word == "else") stop = ZELVO_TRY(ParseList(range.else_body));
    // With no stopping action to point at, the error gives the line where the range began.
    if (!stop) return Fail(ErrorAt(line, "unexpected EOF: range has no {{end}}"));
    // Reached with a second "else", since the first one has already led into the else branch.
    if (stop->word != "end") {
      return Fail(ErrorAt(stop->line, fmt::format("expected end; found {{{{{}}}}}", stop->word)));
    }
    return range;
  }

  std::string name_;
  std::string_view text_;
  std::vector<Item> items_;
  std::size_t next_ = 0;
};

}  // namespace

// The result keeps `text` as a view, from which the executor works out error positions, so the
// caller must keep that text alive until execution is done.
Result<ParsedTemplate> ParseTemplate(std::string_view name, std::string_view text) {
  Parser parser(name, text);
  auto nodes = ZELVO_TRY(parser.Parse());
  return ParsedTemplate{std::string(name), text, std::move(nodes)};
}

}  // namespace zelvo::templates
