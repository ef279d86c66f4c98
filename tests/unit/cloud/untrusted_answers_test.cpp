// What a misbehaving or hostile service can send: none of it crashes the
// client, exhausts its memory, reaches the terminal raw, or takes the
// password somewhere else.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_client_fixture.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using testing::CloudServiceTest;
using utils::Json;

using UntrustedAnswerTest = CloudServiceTest;

// 1e400 is valid JSON syntax but larger than the largest double, about 1.8e308. The decoder must
// report it instead of handing infinity or a clipped value to the record readers.
TEST_F(UntrustedAnswerTest, NumbersOutOfRangeAreDecodingErrors) {
  Session session = SignUp();
  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"contentType", "application/json"},
                  {"body", R"({"items": [1e400]})"}});
  // The HTTP status is 200, so the failure comes from the body alone. In {"items": [1e400]} the
  // number starts at the twelfth character, which is the column the message gives.
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(),
            "resposta do Zelvo Cloud não é JSON válido: linha 1, coluna 12: número fora do intervalo: 1e400");

  // The same number inside an error answer. The body cannot be decoded, so no message field is
  // available and the error shows the raw body text after the status. The caller still learns that
  // it was HTTP 400.
  fake->AddFault({{"path", "/workspaces"}, {"status", 400}, {"contentType", "application/json"},
                  {"body", R"({"message": 1e400})"}});
  listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), R"(Zelvo Cloud retornou HTTP 400: {"message": 1e400})");

  // 100000 open brackets would cost a recursive parser one stack frame per level. The depth limit
  // of 256 ends the parse long before that, and the missing closing brackets are not what gets
  // reported.
  fake->AddFault({{"path", "/auth/me"}, {"status", 200}, {"body", std::string(100000, '[')}});
  auto status = client.Status(ctx, session);
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), HasSubstr("aninhamento com mais de 256 níveis"));
}

// "[e,e,...]" with `count` copies of `element`.
std::string ListOf(std::size_t count, const std::string& element) {
  // ListOf(3, "0") gives [0,0,0] and a count of zero gives []. The separator goes before an
  // element, not after it, so the list has no trailing comma, which would fail as a syntax error
  // before a cap is reached.
  std::string list = "[";
  for (std::size_t i = 0; i < count; ++i) list += (i > 0 ? "," : "") + element;
  return list + "]";
}

// A JSON string literal. The count leaves out the two quotes, and since 'a' needs no escape the
// decoded text has exactly that many bytes. Text(kMaxShortText + 1) is therefore one byte over the
// cap.
std::string Text(std::size_t bytes) { return "\"" + std::string(bytes, 'a') + "\""; }

// Every answer is bounded by what it holds as well as by its bytes: each
// case passes one cap by one and is refused with a clear error.
TEST_F(UntrustedAnswerTest, AnswersAreCappedByBytesValuesItemsAndTexts) {
  Session session = SignUp();
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    // How many times the fake sends the body. Large answers come from a small string: one mebibyte
    // sent 17 times passes 16 MiB without a row holding that much text.
    int repeat;
    // Part of the expected message, not the whole of it. It names the cap that was hit, so a row
    // refused for another reason still fails.
    std::string error;
  };
  // Spaces are blank to a JSON parser and hold no value, item or text, so these two rows can only
  // be stopped by the count of bytes.
  const std::string mebibyte(1 << 20, ' ');
  // A row must stay under the other caps that apply to its path, or the wrong message comes back.
  // The 5001 empty agents are far below 320000 values. In the row for values, the 320000 zeros
  // just reach the cap and what encloses them takes the count past it, while the outer list holds
  // a single agent.
  const std::vector<Case> cases = {
      {"bytes of a list", "/workspaces", mebibyte, 17, "resposta maior que o limite de 16 MiB"},
      {"bytes of a package", "/cloud-agents/a", mebibyte, 65, "resposta maior que o limite de 64 MiB"},
      {"agents", "/cloud-agents", ListOf(kMaxCatalogueAgents + 1, "{}"), 1, "mais de 5000 agentes"},
      {"workspaces", "/workspaces", ListOf(kMaxListedRecords + 1, "null"), 1, "mais de 10000 workspaces"},
      {"members", "/workspaces/w/members", ListOf(kMaxListedRecords + 1, "{}"), 1, "mais de 10000 membros"},
      {"values", "/cloud-agents", "[{\"x\":" + ListOf(320'000, "0") + "}]", 1, "mais de 320000 valores no JSON"},
      {"package files", "/cloud-agents/a", "{\"packageFiles\":" + ListOf(kMaxPackageFiles + 1, "{}") + "}", 1,
       "CloudAgentDetail.packageFiles com mais de 2000 arquivos"},
      {"a name", "/workspaces", "[{\"name\":" + Text(kMaxShortText + 1) + "}]", 1,
       "campo Workspace.name passa do limite de 64 KiB"},
      {"a member's e-mail", "/workspaces/w/members", "[{\"user\":{\"email\":" + Text(kMaxShortText + 1) + "}}]", 1,
       "campo user.email passa do limite de 64 KiB"},
      {"a description", "/cloud-agents", "[{\"description\":" + Text(kMaxShortText + 1) + "}]", 1,
       "campo CloudAgent.description passa do limite de 64 KiB"},
      {"instructions", "/cloud-agents/a", "{\"instructions\":" + Text(kMaxPackageText + 1) + "}", 1,
       "campo CloudAgentDetail.instructions passa do limite de 8192 KiB"},
      {"a package file", "/cloud-agents/a",
       "{\"packageFiles\":[{\"path\":\"p\",\"content\":" + Text(kMaxPackageText + 1) + "}]}", 1,
       "campo CloudAgentFile.content passa do limite de 8192 KiB"},
  };
  for (const auto& c : cases) {
    fake->AddFault({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"contentType", "application/json"},
                    {"body", c.body}, {"repeat", c.repeat}});
    // The four calls return different value types, so just their failure is carried over. It
    // starts as success: an answer that is wrongly accepted leaves it so, and the assertion below
    // the branches fails.
    Result<void> outcome;
    if (c.path == "/workspaces") {
      auto answer = client.ListWorkspaces(ctx, session);
      if (!answer) outcome = Fail(answer.error());
    } else if (c.path == "/workspaces/w/members") {
      auto answer = client.ListWorkspaceMembers(ctx, session, "w");
      if (!answer) outcome = Fail(answer.error());
    } else if (c.path == "/cloud-agents") {
      auto answer = client.ListCloudAgents(ctx, session);
      if (!answer) outcome = Fail(answer.error());
    } else {
      // Paths not matched above end here, so a row for a new endpoint needs its own branch or it
      // would test the wrong call.
      auto answer = client.GetCloudAgent(ctx, session, "a");
      if (!answer) outcome = Fail(answer.error());
    }
    // This must stop the test, because the next line reads the error of a result that has none on
    // success.
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_THAT(outcome.error().message(), HasSubstr(c.error)) << c.name;
  }
  // Just within the caps, the same answers are read.
  fake->AddFault({{"method", "GET"}, {"path", "/cloud-agents"}, {"status", 200}, {"contentType", "application/json"},
                  {"body", ListOf(kMaxCatalogueAgents, "{\"name\":" + Text(64) + "}")}});
  // 5000 agents with a 64-byte name make about 380 KB and some 10000 values. The list is exactly
  // at its own cap while bytes, values and texts are well inside theirs, which shows that the cap
  // itself is still allowed.
  auto agents = client.ListCloudAgents(ctx, session);
  ASSERT_TRUE(agents) << agents.error().message();
  EXPECT_EQ(agents->size(), kMaxCatalogueAgents);
}

// A text with NUL, which the parser accepts as "\u0000", is refused in every
// record: it would be cut short where it becomes a path or an argument.
TEST_F(UntrustedAnswerTest, TextsHoldingNulAreRefused) {
  Session session = SignUp();
  // The raw literal keeps the backslash, so the service sends the six-character escape and the
  // parser makes the NUL. The decoded text is three bytes: a, NUL, b.
  const std::string nul = R"("a\u0000b")";
  struct Case {
    std::string path, body, error;
  };
  // The rows cover the different records, including the nested user of a member and a file inside
  // a package, because a field that skips the check would go unnoticed in the others.
  const std::vector<Case> cases = {
      {"/workspaces", "[{\"id\":" + nul + "}]", "campo Workspace.id contém um caractere nulo"},
      {"/workspaces", "[{\"localPath\":" + nul + "}]", "campo Workspace.localPath contém um caractere nulo"},
      {"/workspaces/w/members", "[{\"user\":{\"name\":" + nul + "}}]", "campo user.name contém um caractere nulo"},
      {"/cloud-agents", "[{\"slug\":" + nul + "}]", "campo CloudAgent.slug contém um caractere nulo"},
      {"/cloud-agents", "[{\"packagePath\":" + nul + "}]", "campo CloudAgent.packagePath contém um caractere nulo"},
      {"/cloud-agents/a", "{\"packageFiles\":[{\"path\":" + nul + "}]}",
       "campo CloudAgentFile.path contém um caractere nulo"},
  };
  for (const auto& c : cases) {
    fake->AddFault({{"method", "GET"}, {"path", c.path}, {"status", 200}, {"contentType", "application/json"},
                    {"body", c.body}});
    // Generic because the calls return different types. Success becomes an empty text, which
    // cannot equal the expected message, so an accepted answer fails the comparison below.
    auto failure = [](const auto& answer) { return answer ? std::string() : answer.error().message(); };
    std::string error;
    if (c.path == "/workspaces") {
      error = failure(client.ListWorkspaces(ctx, session));
    } else if (c.path == "/workspaces/w/members") {
      error = failure(client.ListWorkspaceMembers(ctx, session, "w"));
    } else if (c.path == "/cloud-agents") {
      error = failure(client.ListCloudAgents(ctx, session));
    } else {
      error = failure(client.GetCloudAgent(ctx, session, "a"));
    }
    // Compared whole, unlike the caps above: the message names the record and the field but does
    // not repeat the refused text.
    EXPECT_EQ(error, "resposta inválida do Zelvo Cloud: " + c.error) << c.body;
  }
  // The session file follows the same rule.
  WriteAll(session_path, R"({"access_token":"a\u0000b"})");
  // Loading reads the file just written. A token cut at its NUL would be sent as a different
  // token, so the load fails instead of returning a shortened one.
  auto loaded = LoadSession(environment);
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.error().message(), HasSubstr("campo sessão.access_token contém um caractere nulo"));
}

// An error body that repeats the request never brings the tokens back.
TEST_F(UntrustedAnswerTest, ErrorTextsNeverHoldTheSessionsTokens) {
  Session session = SignUp();
  // Copies of the text, because the faults below must echo the very tokens this session sends for
  // the redaction to have something to find.
  const std::string access = session.access_token;
  const std::string refresh = session.refresh_token;
  // The current token refused, then the refresh refused with an echo of it.
  fake->AddFault({{"path", "/workspaces"}, {"status", 401}, {"contentType", "application/json"},
                  {"body", Json{{"message", "Bearer " + access + " expirado"}}.dump()}});
  // The token appears twice, once inside a sentence and once as a nested value. Hiding it in the
  // message alone would leave it in the decoded payload that travels with the error.
  fake->AddFault({{"path", "/auth/refresh"}, {"status", 401}, {"contentType", "application/json"},
                  {"body", Json{{"message", "refresh inválido: " + refresh}, {"echo", {{"refreshToken", refresh}}}}.dump()}});
  // The call works on a copy, so the session from the sign-up keeps its tokens for the status
  // query further down.
  Session current = session;
  auto listed = client.ListWorkspaces(ctx, current);
  ASSERT_FALSE(listed);
  // The 401 of the list leads to a refresh, and when that is refused too its answer is the one
  // reported. The text of the first refusal does not appear.
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 401: refresh inválido: [oculto]");
  const APIError* api = PayloadOf<APIError>(listed.error());
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->status_code, 401);
  // The payload keeps its structure and loses just the secret: the key is still there with the
  // placeholder as its value.
  EXPECT_EQ(api->payload["echo"]["refreshToken"], "[oculto]");

  // A refusal that is not followed by a refresh, and the status query.
  fake->AddFault({{"path", "/workspaces/w/members"}, {"status", 403}, {"body", "proibido para " + access}});
  // A 403 is reported as it is, without trying a refresh. The body is plain text, so the redaction
  // has to work on raw text as well as on decoded JSON.
  EXPECT_EQ(client.ListWorkspaceMembers(ctx, current, "w").error().message(),
            "Zelvo Cloud retornou HTTP 403: proibido para [oculto]");
  fake->AddFault({{"path", "/auth/me"}, {"status", 500}, {"body", access + " / " + refresh}});
  current = session;
  // Both tokens stand in one text and are replaced separately, with what lies between them kept.
  EXPECT_EQ(client.Status(ctx, current).error().message(), "Zelvo Cloud retornou HTTP 500: [oculto] / [oculto]");
  // A login's password is not echoed either.
  fake->AddFault({{"path", "/auth/login"}, {"status", 400}, {"body", "senha errada: senha-forte"}});
  // No session exists during a login, so the secret to hide is the password passed to this very
  // call.
  EXPECT_EQ(client.Login(ctx, "ana@zelvo.dev", "senha-forte").error().message(),
            "Zelvo Cloud retornou HTTP 400: senha errada: [oculto]");
}

// Escape sequences in an error text could retitle or clear the user's terminal. Dropping the
// control characters is enough to disarm them, since the printable rest is then shown as ordinary
// text.
TEST_F(UntrustedAnswerTest, ControlCharactersOfErrorTextsAreDropped) {
  Session session = SignUp();
  // The doubled backslashes send JSON escapes, so ESC and BEL come into being when the body is
  // decoded. Cleaning the raw body before the parse would miss them.
  fake->AddFault({{"path", "/workspaces"}, {"status", 400}, {"contentType", "application/json"},
                  {"body", "{\"message\": \"nome\\u001b]0;pwned\\u0007 inv\\u001b[2Jálido\"}"}});
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  // ESC and BEL are gone while ]0;pwned and [2J remain. The accented letter survives too, so bytes
  // above ASCII are not taken for control characters.
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 400: nome]0;pwned inv[2Jálido");

  // Here the control bytes are in the body itself, which is not JSON. The trailing carriage return
  // has to go as well, as it would send the cursor back over the line.
  fake->AddFault({{"path", "/workspaces"}, {"status", 502}, {"body", "gateway\x1b[31m caiu\r"}});
  listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 502: gateway[31m caiu");
}

// An access token is sent in a request header, where CR LF ends the line. A token holding one
// could add a header of the service's choosing to later requests.
TEST_F(UntrustedAnswerTest, TokensWithControlCharactersAreRefused) {
  // A whole injected header, a lone trailing line feed and a tab: the check covers control
  // characters in general and does not look for CR LF alone.
  for (const char* token : {"abc\r\nX-Injected: 1", "abc\n", "a\tb"}) {
    fake->AddFault({{"path", "/auth/login"}, {"status", 200}, {"contentType", "application/json"},
                    {"body", Json{{"accessToken", token}, {"refreshToken", "r"}}.dump()}});
    auto logged = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
    ASSERT_FALSE(logged) << token;
    // The login fails as a whole, and the message describes the token without repeating it.
    EXPECT_EQ(logged.error().message(),
              "Zelvo Cloud retornou um token com caracteres de controle; login recusado");
  }
  // A session built by hand did not pass through the check at login, as one read from an edited
  // file would not. The token is therefore checked again where it is used.
  Session stored{.base_url = fake->BaseURL(), .access_token = "abc\r\nX-Injected: 1"};
  // The logins above were recorded too. Without this the empty list at the end could not show that
  // the refusal came before a request was sent.
  fake->ClearRequests();
  auto listed = client.ListWorkspaces(ctx, stored);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "token de acesso do Zelvo Cloud inválido: contém caracteres de controle");
  EXPECT_TRUE(fake->Requests().empty());
}

// The login carries the password: a redirect may lead to another path of
// the same service, never to another host.
TEST_F(UntrustedAnswerTest, RedirectsStayOnTheSameHost) {
  // The session is not needed, but the account is: after the redirect the login reaches the fake's
  // normal handler, which has to accept these credentials.
  SignUp();
  fake->ClearRequests();
  // A 307 makes the client repeat the method and the body, so the password is sent again. The
  // target is the same path, and the login succeeds because the fault answers just the first
  // request.
  fake->AddFault({{"path", "/auth/login"}, {"status", 307}, {"location", fake->BaseURL() + "/auth/login"}});
  auto same_host = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_TRUE(same_host) << same_host.error().message();
  // One request met the redirect and one followed it.
  EXPECT_EQ(fake->RequestsTo("POST", "/api/v1/auth/login").size(), 2u);

  std::string other_host = fake->BaseURL();
  // The same server and port under another name. If the client did follow, the fake would receive
  // and count the request, so the check does not depend on a second server. Replacing throws if
  // the base URL lacks the numeric address, so the test cannot silently keep the same host.
  other_host.replace(other_host.find("127.0.0.1"), 9, "localhost");
  fake->ClearRequests();
  fake->AddFault({{"path", "/auth/login"}, {"status", 307}, {"location", other_host + "/auth/login"}});
  auto refused = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("redirecionamento para outro endereço recusado"));
  // A count of two would mean that the password was posted again under the other name. The error
  // text alone could not rule that out.
  EXPECT_EQ(fake->RequestsTo("POST", "/api/v1/auth/login").size(), 1u) << "the password went to the other host";
}

}  // namespace
}  // namespace zelvo::cloud
