/*
 * Checks the request path shared by the client's calls, mostly through ListWorkspaces: how error
 * bodies and success bodies are read, what a failed connection reports, and what happens on a 401.
 * In that last case the client refreshes the tokens once, repeats the call and hands the new
 * tokens back through the caller's session. The tests queue faults to shape single answers, then
 * compare the recorded requests and the session with a copy taken before the call.
 */
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_client_fixture.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::CloudServiceTest;
using utils::Json;

using ExchangeTest = CloudServiceTest;

// A loopback port where nothing listens.
int ClosedPort() {
  // The port in the zeroed address is 0, which asks the system to pick a free one at bind. The
  // socket never listens and is closed again, so a connection to that port is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // getsockname overwrites the address with the port that was chosen; length tells it the room
  // available and receives the size used.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The port is stored in network byte order, so it must be converted before it goes into a URL.
  return ntohs(address.sin_port);
}

TEST_F(ExchangeTest, ErrorBodiesBecomeAPIErrors) {
  Session session = SignUp();
  struct Case {
    std::string name;
    Json fault;
    std::string text;
  };
  const std::string long_text(40000, 'x');
  // Error bodies are read leniently, so whatever arrived is shown. In the truncated row ten bytes
  // are announced and five arrive, and the message is "01234". The invalid UTF-8 row is given in
  // hex because a JSON string cannot carry those raw bytes; only the broken byte is replaced, and
  // the "(" after it stays.
  const std::vector<Case> cases = {
      {"empty", {{"status", 500}}, "Zelvo Cloud retornou HTTP 500"},
      {"plain", {{"status", 502}, {"body", "  Bad gateway\n"}}, "Zelvo Cloud retornou HTTP 502: Bad gateway"},
      {"list with blanks and numbers",
       {{"status", 422}, {"contentType", "application/json"}, {"body", R"({"message":["nome curto"," ",3,""]})"}},
       "Zelvo Cloud retornou HTTP 422: nome curto; 3"},
      {"invalid UTF-8", {{"status", 500}, {"bodyHex", "66616c686f7520c328"}},
       "Zelvo Cloud retornou HTTP 500: falhou \xEF\xBF\xBD("},
      {"over 32 KiB", {{"status", 500}, {"body", long_text}},
       "Zelvo Cloud retornou HTTP 500: " + long_text.substr(0, 32768)},
      {"cut short", {{"status", 500}, {"truncate", true}, {"body", "0123456789"}},
       "Zelvo Cloud retornou HTTP 500: 01234"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Json fault = test.fault;
    // The fault is tied to the one path the loop calls, and each call uses it up, so every row
    // meets its own answer.
    fault["path"] = "/workspaces";
    fake->AddFault(fault);
    auto listed = client.ListWorkspaces(ctx, session);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message(), test.text);
  }
}

TEST_F(ExchangeTest, SuccessAnswersMustDecode) {
  Session session = SignUp();
  // A null answer counts as an empty list, whereas the object in the next step is refused even
  // though it contains a list.
  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"body", "null"}});
  auto null_list = client.ListWorkspaces(ctx, session);
  ASSERT_TRUE(null_list) << null_list.error().message();
  EXPECT_TRUE(null_list->empty());

  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"body", R"({"items":[]})"}});
  auto object = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(object);
  EXPECT_EQ(object.error().message(), "resposta inválida do Zelvo Cloud: a resposta deveria ser lista, mas é objeto");

  // The text "3" is not converted to a number, and the message names the member so the mismatch
  // can be found.
  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"body", R"([{"id":"w1","membersCount":"3"}])"}});
  auto wrong = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(wrong);
  EXPECT_THAT(wrong.error().message(), HasSubstr("membersCount"));

  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"body", ""}});
  auto empty = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(empty);
  EXPECT_THAT(empty.error().message(), HasSubstr("fim inesperado"));

  // A success body that stops early is an error, unlike the truncated error body above: a partial
  // list must not pass for a whole one.
  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"truncate", true}, {"body", R"([{"id":"w1"}])"}});
  auto cut = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(cut);
  EXPECT_THAT(cut.error().message(), HasSubstr("resposta interrompida"));
}

TEST_F(ExchangeTest, TransportFailuresNameTheRequest) {
  Client refused(fmt::format("http://127.0.0.1:{}/api/v1", ClosedPort()));
  auto down = refused.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_FALSE(down);
  EXPECT_THAT(down.error().message(), StartsWith("falha na requisição POST http://127.0.0.1:"));
  EXPECT_THAT(down.error().message(), HasSubstr("não foi possível conectar"));
  // The message names the method and address but must not include the request body, which holds
  // the password.
  EXPECT_THAT(down.error().message(), ::testing::Not(HasSubstr("senha-forte")));
}

// The time-out and cancellation are answered in-process: transport_test.cpp.

TEST_F(ExchangeTest, AnExpiredTokenIsRefreshedOnceAndTheCallRepeated) {
  Session session = SignUp();
  const Session before = session;
  // The workspace gives the repeated call something to return, so a size of 1 shows that real data
  // came back after the refresh.
  ASSERT_TRUE(client.CreateWorkspace(ctx, session, "Time", ""));
  fake->ExpireAccessTokens();
  fake->ClearRequests();

  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_TRUE(listed) << listed.error().message();
  EXPECT_EQ(listed->size(), 1u);
  EXPECT_TRUE(TokensDiffer(session, before));
  Json requests = fake->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["target"], "/api/v1/workspaces");
  EXPECT_EQ(requests[1]["target"], "/api/v1/auth/refresh");
  EXPECT_EQ(requests[2]["target"], "/api/v1/workspaces");
  // The repeated request has to be built with the new token; sending the old header again would
  // only earn another 401.
  EXPECT_EQ(requests[2]["authorization"], "Bearer " + session.access_token);
  // The spent refresh token is refused from now on.
  EXPECT_FALSE(client.Refresh(ctx, before.refresh_token));
}

TEST_F(ExchangeTest, ASecond401IsReturnedWithoutAnotherRefresh) {
  Session session = SignUp();
  // Two uses cover both the first call and its repetition. With one, the repetition would succeed
  // and the limit of a single refresh would go untested.
  fake->AddFault({{"path", "/workspaces"}, {"status", 401}, {"times", 2}, {"body", R"({"message":"negado"})"}});
  fake->ClearRequests();
  const Session before = session;
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 401: negado");
  EXPECT_EQ(fake->RequestsTo("POST", "/api/v1/auth/refresh").size(), 1u);
  EXPECT_EQ(fake->RequestsTo("GET", "/api/v1/workspaces").size(), 2u);
  EXPECT_TRUE(TokensDiffer(session, before)) << "the refreshed session is handed back so it can be kept";
}

TEST_F(ExchangeTest, A401WithoutRefreshTokenIsReturnedAsIs) {
  Session session = SignUp();
  // A blank token counts as none, so the 401 goes straight back to the caller.
  session.refresh_token = " ";
  fake->ExpireAccessTokens();
  fake->ClearRequests();
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(StatusOf(listed.error()), 401);
  EXPECT_TRUE(fake->RequestsTo("POST", "/api/v1/auth/refresh").empty());
}

TEST_F(ExchangeTest, AFailedRefreshIsReturnedWithTheSessionUnchanged) {
  Session session = SignUp();
  fake->ExpireAccessTokens();
  // The new tokens are thrown away, so session still holds the spent refresh token along with an
  // expired access token. The list call gets a 401, its refresh is refused, and that second
  // refusal is the error expected below.
  ASSERT_TRUE(client.Refresh(ctx, session.refresh_token));  // spends it
  const Session before = session;
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 401: Refresh token inválido");
  EXPECT_EQ(session, before);
}

TEST_F(ExchangeTest, TheAuthorizationHeaderIsLeftOutForABlankToken) {
  fake->ClearRequests();
  Session session;
  session.access_token = "   ";
  EXPECT_FALSE(client.ListWorkspaces(ctx, session));
  Json requests = fake->Requests();
  // One request and no more: the session has no refresh token either, so the refusal is not
  // followed by a refresh.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["authorization"], "");
  EXPECT_EQ(requests[0]["accept"], "application/json");
  // A GET has no body, so no content type is sent with it.
  EXPECT_EQ(requests[0]["contentType"], "");
}

}  // namespace
}  // namespace zelvo::cloud
