// Reading a pull answer record by record: one hostile record is skipped with
// its problem and the others still arrive; a broken answer is an error.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workspace/pull_answer.hpp"

namespace zelvo::workspace {
namespace {

// What one reading produced. When it fails, revision stays at -1 and error holds the message,
// while records keeps whatever was visited before the failure.
struct Seen {
  std::vector<std::string> records;  // "path|content|problem"
  long long revision = -1;
  std::string error;
};

const char* ProblemName(PulledProblem problem) {
  switch (problem) {
    case PulledProblem::kNone: return "ok";
    case PulledProblem::kInvalidText: return "texto";
    case PulledProblem::kTooLarge: return "grande";
    case PulledProblem::kMalformed: return "malformado";
  }
  // Reached only by a value outside the enumerators. Leaving out a default label lets compilers
  // warn when a new problem is not handled above.
  return "?";
}

// The boundary cases are built around the default limit: 64 bytes of content pass and 65 are too
// large.
Seen Read(const std::string& answer, std::size_t limit = 64) {
  // Closing a tmpfile also deletes it, so the pointer's deleter is all the cleanup needed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
  std::fwrite(answer.data(), 1, answer.size(), file.get());
  // Writing leaves the position at the end, where the reader would find nothing.
  std::rewind(file.get());
  Seen seen;
  auto head = ReadPullAnswer(file.get(), limit, [&](const PulledFile& record) -> Result<void> {
    // Content is shown only for a good record, so the tests do not depend on what a rejected one
    // still carries.
    std::string shown = record.file.path + "|" + (record.problem == PulledProblem::kNone ? record.file.content : "") +
                        "|" + ProblemName(record.problem);
    // Tells a problem in the path from one in the content: bad bytes in a name give
    // "n?.md||texto(nome)".
    if (record.problem_in_path) shown += "(nome)";
    seen.records.push_back(shown);
    return {};
  });
  if (head) seen.revision = head->workspace_revision;
  else seen.error = head.error().message();
  return seen;
}

std::string Answer(const std::string& files) {
  return R"({"status":"ok","workspaceRevision":7,"files":[)" + files + "]}";
}

TEST(PullAnswer, EachHostileRecordIsMarkedAndTheOthersArriveWhole) {
  const struct {
    const char* name;
    std::string record;
    std::string expected;
  } cases[] = {
      {"plain", R"({"path":"a.md","content":"olá\n","hash":"h","revision":3})", "a.md|olá\n|ok"},
      {"escapes and a pair", R"({"path":"b.md","content":"\u00e7\ud83d\ude00\t\"x\""})", "b.md|ç😀\t\"x\"|ok"},
      {"lone high surrogate", R"({"path":"c.md","content":"a\ud800b"})", "c.md||texto"},
      {"high surrogate before a quote", R"({"path":"c2.md","content":"a\ud800"})", "c2.md||texto"},
      {"lone low surrogate", R"({"path":"d.md","content":"\udc00"})", "d.md||texto"},
      {"high then a plain escape", R"({"path":"d2.md","content":"\ud800\u0041"})", "d2.md||texto"},
      {"invalid UTF-8 bytes", "{\"path\":\"e.md\",\"content\":\"a\xff\xfe" "b\"}", "e.md||texto"},
      {"overlong encoding", "{\"path\":\"e2.md\",\"content\":\"\xc0\xaf\"}", "e2.md||texto"},
      {"raw control character", "{\"path\":\"f.md\",\"content\":\"a\x01" "b\"}", "f.md||texto"},
      {"unknown escape", R"({"path":"g.md","content":"a\qb"})", "g.md||texto"},
      {"bad path bytes", "{\"path\":\"n\xff.md\",\"content\":\"x\"}", "n?.md||texto(nome)"},
      {"content over the limit", R"({"path":"h.md","content":")" + std::string(65, 'x') + "\"}", "h.md||grande"},
      {"content at the limit", R"({"path":"i.md","content":")" + std::string(64, 'x') + "\"}",
       "i.md|" + std::string(64, 'x') + "|ok"},
      {"path of the wrong type", R"({"path":{"x":1},"content":"x"})", "||malformado"},
      {"revision as text", R"({"path":"j.md","revision":"3"})", "j.md||malformado"},
      {"unknown members of any shape", R"({"path":"k.md","content":"k","extra":{"a":[1,"\ud800"]}})", "k.md|k|ok"},
  };
  std::string files;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    files += (files.empty() ? "" : ",") + c.record;
    expected.push_back(c.expected);
    // Alone, too, so a failure names its case.
    Seen alone = Read(Answer(c.record));
    // A bad record is reported through its own problem, so the answer as a whole still counts as
    // read.
    EXPECT_EQ(alone.error, "") << c.name;
    EXPECT_EQ(alone.records, std::vector<std::string>{c.expected}) << c.name;
  }
  // All records now share one answer. If the reader lost its place after a bad one, the records
  // behind it, down to last.md, would be wrong or absent.
  Seen all = Read(Answer(files + R"(,{"path":"last.md","content":"fim"})"));
  expected.push_back("last.md|fim|ok");
  EXPECT_EQ(all.records, expected);
  EXPECT_EQ(all.revision, 7);
}

TEST(PullAnswer, MembersInAnyOrderAndNullsAsEmpty) {
  // The revision comes after the files here, the null item yields no record, and the text behind
  // the closing brace is ignored.
  Seen seen = Read(R"({"files":[{"content":"c","path":"a.md"},null],"status":null,"workspaceRevision":12} lixo)");
  EXPECT_EQ(seen.error, "");
  EXPECT_EQ(seen.records, std::vector<std::string>{"a.md|c|ok"});
  EXPECT_EQ(seen.revision, 12);
  seen = Read(R"({"files":null})");
  EXPECT_EQ(seen.error, "");
  EXPECT_TRUE(seen.records.empty());
}

TEST(PullAnswer, ABrokenAnswerIsAnErrorNamingIt) {
  // Covers text that is not JSON, an empty or truncated answer, members of the wrong type, and a
  // number of 5000 digits that is refused for its length.
  const std::pair<std::string, std::string> cases[] = {
      {"<html>", "resposta inválida do Zelvo Cloud"},
      {"", "resposta inválida do Zelvo Cloud"},
      {"[]", "a resposta deveria ser um objeto"},
      {R"({"files":{}})", "files deveria ser uma lista"},
      {R"({"files":[1]})", "cada item de files deveria ser um objeto"},
      {R"({"workspaceRevision":"7"})", "workspaceRevision deveria ser um número inteiro"},
      {R"({"files":[{"path":"a.md"},)", "resposta inválida do Zelvo Cloud"},
      {R"({"workspaceRevision":)" + std::string(5000, '1') + "}", "valor longo demais"},
  };
  for (const auto& [answer, message] : cases) {
    Seen seen = Read(answer);
    // Looks for the message as a part of the error, which may say more. Only 40 characters of the
    // answer are printed, to keep the long one readable.
    EXPECT_NE(seen.error.find(message), std::string::npos) << answer.substr(0, 40) << ": " << seen.error;
  }
}

TEST(PullAnswer, TheVisitorsErrorStopsTheReading) {
  // Read cannot be used here, because its visitor always reports success.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
  const std::string answer = Answer(R"({"path":"a.md"},{"path":"b.md"})");
  std::fwrite(answer.data(), 1, answer.size(), file.get());
  std::rewind(file.get());
  int visits = 0;
  auto head = ReadPullAnswer(file.get(), 64, [&](const PulledFile&) -> Result<void> {
    ++visits;
    return Fail("disco cheio");
  });
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().message(), "disco cheio");
  // The answer holds two records, so a single visit proves that the second was never handed over.
  EXPECT_EQ(visits, 1);
}

}  // namespace
}  // namespace zelvo::workspace
