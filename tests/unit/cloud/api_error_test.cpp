/*
 * Checks how an HTTP status and a raw response body become an APIError, and how that error
 * survives wrapping. ParseAPIError takes a message from the body and keeps a JSON object as
 * payload, and Text joins status and message into one line. The last test turns the result into a
 * general Error and recovers it by type. Everything runs on literal bodies, without a service.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/api_error.hpp"

namespace zelvo::cloud {
namespace {

TEST(ParseAPIError, ReadsTheMessageFromTheBody) {
  struct Case {
    std::string name, body, message, text;
  };
  // A text "message" wins even when it is empty, so "Bad Request" is not used as a substitute; a
  // number such as 42 is passed over in favour of "error". In a list, blank items are dropped, the
  // others are trimmed and joined with "; ", and non-text items are printed, so 3 appears as "3".
  // An empty message also removes the colon from the text.
  const std::vector<Case> cases = {
      {"empty", "", "", "Zelvo Cloud retornou HTTP 400"},
      {"blank", " \n\t ", "", "Zelvo Cloud retornou HTTP 400"},
      {"plain text trimmed", "  Serviço indisponível \n", "Serviço indisponível",
       "Zelvo Cloud retornou HTTP 400: Serviço indisponível"},
      {"message text", R"({"message":"Credenciais inválidas"})", "Credenciais inválidas",
       "Zelvo Cloud retornou HTTP 400: Credenciais inválidas"},
      {"empty message text", R"({"message":"","error":"Bad Request"})", "", "Zelvo Cloud retornou HTTP 400"},
      {"message list", R"({"message":["name should not be empty","  ",3,"  e-mail inválido "]})",
       "name should not be empty; 3; e-mail inválido",
       "Zelvo Cloud retornou HTTP 400: name should not be empty; 3; e-mail inválido"},
      {"list of other values", R"({"message":[true,null,2.5,{"b":1,"a":"x"}]})", "true; <nil>; 2.5; map[a:x b:1]",
       "Zelvo Cloud retornou HTTP 400: true; <nil>; 2.5; map[a:x b:1]"},
      {"only error", R"({"error":"Bad Request"})", "Bad Request", "Zelvo Cloud retornou HTTP 400: Bad Request"},
      {"message number, error text", R"({"message":42,"error":"Conflict"})", "Conflict",
       "Zelvo Cloud retornou HTTP 400: Conflict"},
      {"object without known members", R"({"code":7})", "", "Zelvo Cloud retornou HTTP 400"},
      {"JSON list is plain text", R"(["a","b"])", R"(["a","b"])", R"(Zelvo Cloud retornou HTTP 400: ["a","b"])"},
      {"invalid UTF-8", "erro \xff\xfe no servidor", "erro \xEF\xBF\xBD\xEF\xBF\xBD no servidor",
       "Zelvo Cloud retornou HTTP 400: erro \xEF\xBF\xBD\xEF\xBF\xBD no servidor"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    APIError error = ParseAPIError(400, test.body);
    EXPECT_EQ(error.status_code, 400);
    EXPECT_EQ(error.message, test.message);
    EXPECT_EQ(error.Text(), test.text);
  }
}

TEST(ParseAPIError, KeepsAnObjectBodyAsPayload) {
  APIError error = ParseAPIError(409, R"({"message":"E-mail já cadastrado","statusCode":409})");
  EXPECT_EQ(error.payload["statusCode"], 409);
  // Plain text leaves no members in the payload, and an empty body still gives an object rather
  // than null.
  EXPECT_TRUE(ParseAPIError(500, "texto").payload.empty());
  EXPECT_TRUE(ParseAPIError(500, "").payload.is_object());
}

TEST(ParseAPIError, ReadsAtMost32KiB) {
  // 32 KiB is 32768 bytes, so the last 7232 of these 40000 are cut off.
  std::string body(40000, 'a');
  APIError error = ParseAPIError(502, body);
  EXPECT_EQ(error.message.size(), kMaxErrorBodyBytes);

  // A JSON object cut at the limit is no longer JSON: its text is shown.
  std::string long_json = R"({"message":")" + std::string(40000, 'b') + R"("})";
  APIError cut = ParseAPIError(502, long_json);
  EXPECT_TRUE(cut.payload.empty());
  EXPECT_EQ(cut.message.size(), kMaxErrorBodyBytes);
}

TEST(APIError, TravelsAsTheErrorPayloadThroughWrapping) {
  APIError original = ParseAPIError(401, R"({"message":"Token expirado"})");
  // The %w keeps the original error reachable behind the longer text, so PayloadOf and StatusOf
  // still find it after callers add context.
  Error wrapped = Wrap(original.ToError(), "listar workspaces: %w");
  EXPECT_EQ(wrapped.message(), "listar workspaces: Zelvo Cloud retornou HTTP 401: Token expirado");
  const APIError* found = PayloadOf<APIError>(wrapped);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->status_code, 401);
  EXPECT_EQ(StatusOf(wrapped), 401);
  // An error that carries no APIError gives 0, which is no HTTP status, so callers can compare
  // with 401 without checking the type first.
  EXPECT_EQ(StatusOf(Error("outra falha")), 0);
}

}  // namespace
}  // namespace zelvo::cloud
