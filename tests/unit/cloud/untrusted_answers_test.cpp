// What a misbehaving or hostile service can send: none of it crashes the
// client, exhausts its memory, reaches the terminal raw, or takes the
// password somewhere else.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_client_fixture.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using testing::CloudServiceTest;
using utils::Json;

using UntrustedAnswerTest = CloudServiceTest;

TEST_F(UntrustedAnswerTest, NumbersOutOfRangeAreDecodingErrors) {
  Session session = SignUp();
  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"contentType", "application/json"},
                  {"body", R"({"items": [1e400]})"}});
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(),
            "resposta do Zelvo Cloud não é JSON válido: linha 1, coluna 12: número fora do intervalo: 1e400");

  fake->AddFault({{"path", "/workspaces"}, {"status", 400}, {"contentType", "application/json"},
                  {"body", R"({"message": 1e400})"}});
  listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), R"(Zelvo Cloud retornou HTTP 400: {"message": 1e400})");

  fake->AddFault({{"path", "/auth/me"}, {"status", 200}, {"body", std::string(100000, '[')}});
  auto status = client.Status(ctx, session);
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), HasSubstr("aninhamento com mais de 256 níveis"));
}

TEST_F(UntrustedAnswerTest, ASuccessfulAnswerHasASizeLimit) {
  Session session = SignUp();
  const std::string mebibyte(1 << 20, ' ');
  fake->AddFault({{"path", "/workspaces"}, {"status", 200}, {"body", mebibyte},
                  {"repeat", static_cast<int>(kMaxAnswerBodyBytes >> 20) + 1}});
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_THAT(listed.error().message(), HasSubstr("resposta maior que o limite de 64 MiB"));
}

TEST_F(UntrustedAnswerTest, ControlCharactersOfErrorTextsAreDropped) {
  Session session = SignUp();
  fake->AddFault({{"path", "/workspaces"}, {"status", 400}, {"contentType", "application/json"},
                  {"body", "{\"message\": \"nome\\u001b]0;pwned\\u0007 inv\\u001b[2Jálido\"}"}});
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 400: nome]0;pwned inv[2Jálido");

  fake->AddFault({{"path", "/workspaces"}, {"status", 502}, {"body", "gateway\x1b[31m caiu\r"}});
  listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "Zelvo Cloud retornou HTTP 502: gateway[31m caiu");
}

TEST_F(UntrustedAnswerTest, TokensWithControlCharactersAreRefused) {
  for (const char* token : {"abc\r\nX-Injected: 1", "abc\n", "a\tb"}) {
    fake->AddFault({{"path", "/auth/login"}, {"status", 200}, {"contentType", "application/json"},
                    {"body", Json{{"accessToken", token}, {"refreshToken", "r"}}.dump()}});
    auto logged = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
    ASSERT_FALSE(logged) << token;
    EXPECT_EQ(logged.error().message(),
              "Zelvo Cloud retornou um token com caracteres de controle; login recusado");
  }
  Session stored{.BaseURL = fake->BaseURL(), .AccessToken = "abc\r\nX-Injected: 1"};
  fake->ClearRequests();
  auto listed = client.ListWorkspaces(ctx, stored);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(), "token de acesso do Zelvo Cloud inválido: contém caracteres de controle");
  EXPECT_TRUE(fake->Requests().empty());
}

// The login carries the password: a redirect may lead to another path of
// the same service, never to another host.
TEST_F(UntrustedAnswerTest, RedirectsStayOnTheSameHost) {
  SignUp();
  fake->ClearRequests();
  fake->AddFault({{"path", "/auth/login"}, {"status", 307}, {"location", fake->BaseURL() + "/auth/login"}});
  auto same_host = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_TRUE(same_host) << same_host.error().message();
  EXPECT_EQ(fake->RequestsTo("POST", "/api/v1/auth/login").size(), 2u);

  std::string other_host = fake->BaseURL();
  other_host.replace(other_host.find("127.0.0.1"), 9, "localhost");
  fake->ClearRequests();
  fake->AddFault({{"path", "/auth/login"}, {"status", 307}, {"location", other_host + "/auth/login"}});
  auto refused = client.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("redirecionamento para outro endereço recusado"));
  EXPECT_EQ(fake->RequestsTo("POST", "/api/v1/auth/login").size(), 1u) << "the password went to the other host";
}

}  // namespace
}  // namespace zelvo::cloud
