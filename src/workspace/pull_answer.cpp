/*
 * Streams a JSON answer through a SAX parser and hands each file record to the visitor as soon as
 * its closing brace arrives. The handler's place moves from top to answer to files to record and
 * back, while a depth counter steps over other containers. Callbacks store a value, then Scalar
 * routes it by place and latest key into the head or the current record. A bad answer structure or
 * a visitor's error ends the parse through one stored error, whereas a wrong type inside a record
 * only marks that record. The head is returned after the parse, so records are visited before the
 * caller has the status or revision.
 */
#include "workspace/pull_answer.hpp"

#include <climits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "workspace/json_text_guard.hpp"

namespace zelvo::workspace {
namespace {

// A container under one of these names is a wrong type; under another name it is stepped over.
bool IsRecordField(std::string_view key) {
  return key == "path" || key == "content" || key == "hash" || key == "revision" || key == "authorId" ||
         key == "updatedAt";
}

// Where the parser stands in the answer.
enum class Place { kTop, kAnswer, kFiles, kRecord };

// A SAX handler that keeps the answer's head and one record at a time.
// Depth counts containers below the place it tracks, so nested values the
// answer may hold anywhere are stepped over.
class PullAnswerHandler {
 public:
  using Json = nlohmann::json;

  PullAnswerHandler(const GuardedJsonText& text, const PulledFileVisitor& visit) : text_(text), visit_(visit) {}

  bool null() { return Scalar(Value::kNull); }
  bool boolean(bool) { return Scalar(Value::kOther); }
  bool number_integer(Json::number_integer_t value) {
    integer_ = value;
    return Scalar(Value::kInteger);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    // A revision above LLONG_MAX would turn negative in the cast, so it counts as a wrong type:
    // fatal for workspaceRevision, a malformed record for revision.
    if (value > static_cast<Json::number_unsigned_t>(LLONG_MAX)) return Scalar(Value::kOther);
    integer_ = static_cast<long long>(value);
    return Scalar(Value::kInteger);
  }
  bool number_float(Json::number_float_t, const std::string&) { return Scalar(Value::kOther); }
  bool binary(Json::binary_t&) { return Scalar(Value::kOther); }
  bool string(std::string& value) {
    text_value_ = std::move(value);
    return Scalar(Value::kText);
  }
  bool key(std::string& name) {
    // Keys inside stepped-over containers are dropped; otherwise a nested "path" would pass for
    // the record's own.
    if (nested_ == 0) key_ = std::move(name);
    return true;
  }

  bool start_object(std::size_t) {
    if (nested_ > 0) return Enter();
    switch (place_) {
      case Place::kTop:
        place_ = Place::kAnswer;
        return true;
      case Place::kFiles:
        place_ = Place::kRecord;
        // A fresh record keeps a missing member, or the previous record's problem, from carrying
        // over.
        record_ = PulledFile{};
        return true;
      case Place::kRecord:
        // Marking instead of refusing lets the following records through. Enter is still needed,
        // so that this container's end event is not taken for the record's own end.
        if (IsRecordField(key_)) MarkMalformed();
        return Enter();
      case Place::kAnswer:
        if (key_ == "files") return Refuse("files deveria ser uma lista");
        if (key_ == "workspaceRevision") return Refuse("workspaceRevision deveria ser um número inteiro");
        return Enter();
    }
    return true;
  }
  bool end_object() {
    if (nested_ > 0) return Leave();
    if (place_ == Place::kRecord) {
      place_ = Place::kFiles;
      // The visitor runs inside the parse and gets the handler's own record, which the next record
      // overwrites. Returning false on its error stops the parser before it reads further.
      auto visited = visit_(record_);
      if (!visited) {
        stop_ = visited.error();
        return false;
      }
      return true;
    }
    place_ = Place::kTop;
    done_ = true;
    return true;
  }
  bool start_array(std::size_t) {
    if (nested_ > 0) return Enter();
    switch (place_) {
      case Place::kTop:
        return Refuse("a resposta deveria ser um objeto");
      case Place::kAnswer:
        if (key_ == "files") {
          place_ = Place::kFiles;
          return true;
        }
        if (key_ == "workspaceRevision") return Refuse("workspaceRevision deveria ser um número inteiro");
        return Enter();
      case Place::kFiles:
        return Refuse("cada item de files deveria ser um objeto");
      case Place::kRecord:
        if (IsRecordField(key_)) MarkMalformed();
        return Enter();
    }
    return true;
  }
  bool end_array() {
    if (nested_ > 0) return Leave();
    place_ = Place::kAnswer;
    return true;
  }
  // The parser calls this only for errors it finds itself; a callback that returned false has
  // already stored its reason. When the guard reports a cut, the message gives the byte position
  // instead of the parser's own text.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
    if (!stop_) {
      stop_ = text_.Cut() ? Errorf("resposta inválida do Zelvo Cloud: valor longo demais perto do byte {}", position)
                          : Errorf("resposta inválida do Zelvo Cloud: {}", error.what());
    }
    return false;
  }

  const std::optional<Error>& stopped() const { return stop_; }
  bool done() const { return done_; }
  const PullAnswerHead& head() const { return head_; }

 private:
  enum class Value { kNull, kInteger, kText, kOther };

  bool Enter() {
    ++nested_;
    return true;
  }
  bool Leave() {
    --nested_;
    return true;
  }
  bool Refuse(std::string_view reason) {
    stop_ = Errorf("resposta inválida do Zelvo Cloud: {}", reason);
    return false;
  }
  void MarkMalformed() {
    // The first problem found stays, so a later wrong type does not hide an earlier text problem.
    if (record_.problem == PulledProblem::kNone) record_.problem = PulledProblem::kMalformed;
  }

  // The value must already be in integer_ or text_value_ when this is called. Values inside
  // stepped-over containers are dropped here, and a later value simply overwrites what they left
  // behind.
  bool Scalar(Value kind) {
    if (nested_ > 0) return true;
    switch (place_) {
      case Place::kTop:
        return Refuse("a resposta deveria ser um objeto");
      case Place::kFiles:
        // A null item in the list is passed over without a visit.
        if (kind == Value::kNull) return true;
        return Refuse("cada item de files deveria ser um objeto");
      case Place::kAnswer:
        return AnswerMember(kind);
      case Place::kRecord:
        RecordMember(kind);
        return true;
    }
    return true;
  }

  // Null leaves the default, so a null workspaceRevision reads as 0 and a null files as an empty
  // list. A status that is not text is ignored rather than refused.
  bool AnswerMember(Value kind) {
    if (key_ == "workspaceRevision") {
      if (kind == Value::kInteger) head_.workspace_revision = integer_;
      else if (kind != Value::kNull) return Refuse("workspaceRevision deveria ser um número inteiro");
    } else if (key_ == "files") {
      if (kind != Value::kNull) return Refuse("files deveria ser uma lista");
    } else if (key_ == "status" && kind == Value::kText) {
      head_.status = std::move(text_value_);
    }
    return true;
  }

  void RecordMember(Value kind) {
    cloud::WorkspacePullFile& file = record_.file;
    if (key_ == "revision") {
      if (kind == Value::kInteger) file.revision = integer_;
      else if (kind != Value::kNull) MarkMalformed();
      return;
    }
    std::string* text = key_ == "path"        ? &file.path
                        : key_ == "content"   ? &file.content
                        : key_ == "hash"      ? &file.hash
                        : key_ == "authorId"  ? &file.author_id
                        : key_ == "updatedAt" ? &file.updated_at
                                              : nullptr;
    // Unknown members and nulls leave the record as it was; a null content therefore stays an
    // empty text without a problem.
    if (text == nullptr || kind == Value::kNull) return;
    if (kind != Value::kText) return MarkMalformed();
    *text = std::move(text_value_);
    const TextMarks& marks = text_.Marks();
    // The text is stored even when it is flagged, so the visitor can still name the file by its
    // path. When both marks are set, the size problem is the one reported.
    if ((marks.invalid || marks.too_long) && record_.problem == PulledProblem::kNone) {
      record_.problem = marks.too_long ? PulledProblem::kTooLarge : PulledProblem::kInvalidText;
      record_.problem_in_path = key_ == "path";
    }
  }

  const GuardedJsonText& text_;
  const PulledFileVisitor& visit_;
  Place place_ = Place::kTop;
  // For {"path":"a","tags":{"x":[1]}} inside a record, tags raises this to 1 and x to 2; the two
  // ends bring it back to 0, and only then does the next closing brace complete the record.
  int nested_ = 0;
  std::string key_;
  long long integer_ = 0;
  std::string text_value_;
  PulledFile record_;
  PullAnswerHead head_;
  std::optional<Error> stop_;
  bool done_ = false;
};

}  // namespace

Result<PullAnswerHead> ReadPullAnswer(std::FILE* file, std::size_t max_text_bytes, const PulledFileVisitor& visit) {
  GuardedJsonText text(file, max_text_bytes);
  PullAnswerHandler handler(text, visit);
  // Only the first value counts, as for every other answer: what follows
  // it is not read.
  nlohmann::json::sax_parse(text.begin(), text.end(), &handler, nlohmann::json::input_format_t::json,
                            /*strict=*/false);
  // The outcome is read from the handler, not from the parser's return value, because only the
  // handler knows the reason.
  if (handler.stopped()) return Fail(*handler.stopped());
  if (!handler.done()) return Fail("resposta inválida do Zelvo Cloud: a resposta deveria ser um objeto");
  return handler.head();
}

}  // namespace zelvo::workspace
