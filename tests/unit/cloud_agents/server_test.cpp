// The server over in-memory streams: what it answers, with which id, and
// what it leaves unanswered. Tool calls here never reach a service: the
// calls that do are driven end to end against the fake cloud service.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>

#include "cloud_agents/server.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud_agents {
namespace {

using utils::Json;

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next line runs.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The output is kept beside the result because a run that fails may already have answered earlier
// messages.
struct Outcome {
  std::string output;
  Result<void> result;
};

// No variables unless a test names the session file: nothing of the
// process's environment reaches the server.
Outcome Serve(const std::string& input, const edges::Environment& environment = {}) {
  std::size_t at = 0;
  Outcome outcome;
  Server server(
      [&](char* data, std::size_t size) -> Result<std::size_t> {
        // After the last byte this is 0, the end of input, and that is what makes Run return.
        const std::size_t n = std::min(size, input.size() - at);
        std::memcpy(data, input.data() + at, n);
        at += n;
        return n;
      },
      [&](std::string_view bytes) -> Result<void> {
        outcome.output += bytes;
        return {};
      },
      cloud::Access{.environment = environment, .transport = edges::CurlTransport()}, "http://127.0.0.1:9");
  // Both callbacks refer to locals of this function, which is fine because the run finishes before
  // they go out of scope.
  outcome.result = server.Run(Context());
  return outcome;
}

// The answers of line-framed requests, one per line.
std::vector<std::string> Lines(const std::string& input, const edges::Environment& environment = {}) {
  Outcome outcome = Serve(input, environment);
  EXPECT_TRUE(outcome.result) << outcome.result.error().message();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // For "a\nb\n" the start moves from 0 to 2 to 4, giving two lines. The search ends when no line
  // feed is left.
  for (std::size_t feed; (feed = outcome.output.find('\n', start)) != std::string::npos; start = feed + 1) {
    lines.push_back(outcome.output.substr(start, feed - start));
  }
  // The start now lies just past the last line feed. If it is not the end of the output, the last
  // answer was not terminated and would be missing from the list.
  EXPECT_EQ(start, outcome.output.size()) << "answer without its line feed";
  return lines;
}

edges::Environment SessionFileAt(const std::string& path) {
  return edges::Environment(edges::Environment::Variables{{"ZELVO_CLOUD_SESSION_FILE", path}});
}

// The parameters are pasted in as JSON text, so a test can pass null, a list or members of the
// wrong type. Returned is the result member, which is where tools report their failures.
Json ToolCall(const std::string& params, const edges::Environment& environment = {}) {
  auto lines = Lines(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":)" + params + "}\n", environment);
  EXPECT_EQ(lines.size(), 1u);
  // The expectation above does not stop the test, so an empty list has to be handled before the
  // first line is read.
  return lines.empty() ? Json() : Json::parse(lines[0])["result"];
}

// For tests that need a session to be missing whatever the machine running them has: the variable
// names a file that no test here creates.
class NoSession : public ::testing::Test {
 protected:
  const edges::Environment no_session =
      SessionFileAt((std::filesystem::temp_directory_path() / "zelvo-mcpcloud-sem-sessao.json").string());
};

TEST(Server, AnswersTheFourMethods) {
  // The client asks for another protocol version than the server speaks. The server answers with
  // its own and does not echo the request.
  auto lines = Lines(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-06-18\"}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/list\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"resources/list\"}\n");
  ASSERT_EQ(lines.size(), 4u);
  // Compared as text, which also fixes the order of the members and the absence of blanks.
  EXPECT_EQ(lines[0],
            R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","capabilities":{"tools":{}},)"
            R"("serverInfo":{"name":"zelvo-cloud-agents","version":"0.1.0"}}})");
  EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","id":2,"result":{}})");
  // An unsupported method is an error with the request's id, not silence, or the client would wait
  // for it. The code -32601 is JSON-RPC's "method not found".
  EXPECT_EQ(lines[3],
            R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Método MCP não suportado pelo Zelvo."}})");

  // Parsed before comparing, so the line breaks in the expected text below do not matter.
  Json tools = Json::parse(lines[2])["result"]["tools"];
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0], Json::parse(R"({"name":"zelvo_cloud_agents_list",
      "description":"Lista agentes PRO disponíveis na Zelvo Cloud.",
      "inputSchema":{"type":"object","properties":{},"additionalProperties":false}})"));
  EXPECT_EQ(tools[1], Json::parse(R"({"name":"zelvo_cloud_agent_read",
      "description":"Lê instruções e pacote operacional de um agente PRO pelo slug.",
      "inputSchema":{"type":"object","properties":{"slug":{"type":"string",
      "description":"Slug do agente, por exemplo dev-backend."}},"required":["slug"],"additionalProperties":false}})"));
}

// A client matches answers by id, so the id is copied from the request's text, not written again
// from its decoded value. Writing it again could turn 1e2 into 100, lose digits of a number beyond
// 64 bits or drop the blanks inside a list.
TEST(Server, CopiesEveryIdAsWritten) {
  for (const std::string id : {"0", "-0", "1.0", "1e2", "12345678901234567890123", "null", "\"\"", "\"\\u0041\\n\"",
                               "\"ação\"", "[1, {\"a\" : 2}]", "{ }"}) {
    // The blanks around the id do not belong to it and must not appear in the answer, unlike those
    // inside it.
    auto lines = Lines("{\"method\":\"ping\",\"id\": " + id + " }\n");
    ASSERT_EQ(lines.size(), 1u) << id;
    EXPECT_EQ(lines[0], "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":{}}");
  }
  // A repeated id member: the last one, as the parser keeps it.
  EXPECT_EQ(Lines("{\"id\":1,\"method\":\"ping\",\"\\u0069d\":2}\n"),
            std::vector<std::string>{R"({"jsonrpc":"2.0","id":2,"result":{}})"});
}

TEST(Server, LeavesNotificationsAnswersAndNonJSONUnanswered) {
  // In order: a notification, two answers that carry an id but no method, broken JSON and a valid
  // request followed by stray text. The last ping shows that the server goes on after them.
  auto lines = Lines(
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":5,\"result\":{}}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":6,\"error\":{\"code\":1,\"message\":\"x\"}}\n"
      "{não é json}\n"
      "{\"id\":8,\"method\":\"ping\"} lixo\n"
      "{\"id\":9,\"method\":\"ping\"}\n");
  EXPECT_EQ(lines, std::vector<std::string>{R"({"jsonrpc":"2.0","id":9,"result":{}})"});
}

// JSON whose requests cannot be told apart is answered once, with id null,
// as JSON-RPC 2.0 asks; the next message is still served.
TEST(Server, AnswersJSONItCannotServeWithIdNull) {
  const std::string invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Requisição MCP inválida."}})";
  const std::string parse =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Mensagem MCP inválida: número fora do intervalo."}})";
  // A number out of range spoils the whole message, even when it lies in the parameters and the id
  // was readable. An empty list gets one plain error object, but a list of two non-objects gets a
  // list with an error for each.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})", parse},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"x":-1e999}})", parse},
      {"[]", invalid},
      {"[1,2]", "[" + invalid + "," + invalid + "]"},
  };
  for (const auto& [input, answer] : cases) {
    // The ping that follows must be answered as usual, which shows that a refused message does not
    // disturb the next one.
    EXPECT_EQ(Lines(input + "\n{\"id\":2,\"method\":\"ping\"}\n"),
              (std::vector<std::string>{answer, R"({"jsonrpc":"2.0","id":2,"result":{}})"}))
        << input;
  }
}

TEST(Server, RequestsWithoutATextMethodAreInvalid) {
  // An id without a result or an error is a request, so it is answered even when the method is a
  // number or absent. The id is known here and is returned in place of null.
  auto lines = Lines("{\"id\":1,\"method\":5}\n{\"id\":2}\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Requisição MCP inválida."}})");
  EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","id":2,"error":{"code":-32600,"message":"Requisição MCP inválida."}})");
}

TEST(Server, AnswersABatchWithAList) {
  // Of the four elements the notification yields nothing, and the others keep their order. The
  // bare 7 has no id to return, so its error carries null. The second batch holds just a
  // notification and must produce no line, not even an empty list.
  auto lines = Lines(R"([{"id":1,"method":"ping"},{"method":"notifications/x"},7,{"id":"b","method":"nada"}])"
                     "\n[{\"method\":\"notifications/x\"}]\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"([{"jsonrpc":"2.0","id":1,"result":{}},)"
                      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Requisição MCP inválida."}},)"
                      R"({"jsonrpc":"2.0","id":"b","error":{"code":-32601,)"
                      R"("message":"Método MCP não suportado pelo Zelvo."}}])");
}

TEST(Server, AnswersEachRequestInItsOwnFraming) {
  const std::string body = R"({"id":"ç","method":"ping"})";
  // The second message starts right after the last body byte, with no line feed between. A length
  // that was off by one would swallow or leave a byte of it.
  Outcome outcome = Serve("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                          "{\"id\":2,\"method\":\"ping\"}\n");
  ASSERT_TRUE(outcome.result);
  const std::string first = R"({"jsonrpc":"2.0","id":"ç","result":{}})";
  EXPECT_EQ(outcome.output, "Content-Length: " + std::to_string(first.size()) + "\r\n\r\n" + first +
                                R"({"jsonrpc":"2.0","id":2,"result":{}})" + "\n");
  // The text has 38 characters, and ç takes two bytes in UTF-8.
  EXPECT_EQ(first.size(), 39u) << "the length counts bytes, not characters";
}

TEST(Server, AFramingErrorEndsTheRunAfterTheEarlierAnswers) {
  // The bad frame comes between two good messages. The answer to the first must already be written
  // when the run fails, and the second gets none.
  Outcome outcome = Serve("{\"id\":1,\"method\":\"ping\"}\nContent-Length: 0\r\n\r\n{\"id\":2,\"method\":\"ping\"}\n");
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().message(), "frame MCP sem Content-Length");
  EXPECT_EQ(outcome.output, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
}

TEST(Server, AFailedWriteEndsTheRun) {
  std::string input = "{\"id\":1,\"method\":\"ping\"}\n";
  std::size_t at = 0;
  // Built by hand because the writer in Serve cannot fail.
  Server server(
      [&](char* data, std::size_t size) -> Result<std::size_t> {
        const std::size_t n = std::min(size, input.size() - at);
        std::memcpy(data, input.data() + at, n);
        at += n;
        return n;
      },
      [](std::string_view) -> Result<void> { return Fail("escrever resposta MCP: Broken pipe"); }, cloud::Access{}, "");
  auto result = server.Run(Context());
  ASSERT_FALSE(result);
  // The writer's error comes back unchanged, so the caller sees the cause of the lost output.
  EXPECT_EQ(result.error().message(), "escrever resposta MCP: Broken pipe");
}

// A tool that fails still gives a JSON-RPC result, marked with isError, so the text reaches
// whoever called the tool. The error member is left to failures of the protocol.
TEST_F(NoSession, ToolCallsReportFailuresInsideTheResult) {
  const Json login = Json::parse(R"({"content":[{"type":"text",
      "text":"Login Zelvo Cloud obrigatório. Execute `zelvo login` antes de usar o MCP Cloud."}],"isError":true})");
  const Json invalid = Json::parse(R"({"content":[{"type":"text","text":"Parâmetros inválidos."}],"isError":true})");
  EXPECT_EQ(ToolCall(R"({"name":"zelvo_cloud_agents_list"})", no_session), login);
  EXPECT_EQ(ToolCall(R"({"name":"zelvo_cloud_agent_read","arguments":{"slug":"x"}})", no_session), login);
  // Null parameters pass the check of their shape and fail at the missing session, before the
  // absent tool name matters.
  EXPECT_EQ(ToolCall("null", no_session), login);
  // Wrong types are refused before the session is looked at: these give the parameter message
  // although no login exists.
  for (const char* params : {R"("texto")", R"([1])", R"({"name":5})", R"({"name":"x","arguments":"slug"})",
                             R"({"name":"x","arguments":[]})"}) {
    EXPECT_EQ(ToolCall(params, no_session), invalid) << params;
  }
  // Leaving the parameters out is not the same as sending null: this counts as invalid.
  auto lines = Lines(R"({"id":1,"method":"tools/call"})" "\n", no_session);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Json::parse(lines[0])["result"], invalid);
}

TEST(Server, AnUnreadableSessionAsksForALoginWithTheSameText) {
  // A folder, a FIFO and a link to an endless device in the session's place.
  const auto dir = std::filesystem::temp_directory_path() / ("zelvo-mcpcloud-" + std::to_string(::getpid()));
  // The process id in the name keeps parallel runs apart. Creating the FIFO fails if the path
  // already exists.
  std::filesystem::create_directories(dir);
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
  // server that simply opened the path would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Reading this device to its end would not finish, so the session has to be refused without
  // reading it whole.
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  // Well-formed JSON whose token is a number: the file can be read and still holds no usable
  // session.
  WriteText((dir / "corrupt").string(), "{\"access_token\": 5}");
  // The first path is the folder itself. The four failures differ, but the user sees one text,
  // since a new login is the answer to each.
  for (const auto& path : {dir, dir / "fifo", dir / "zero", dir / "corrupt"}) {
    Json result = ToolCall(R"({"name":"zelvo_cloud_agents_list"})", SessionFileAt(path.string()));
    EXPECT_EQ(result, Json::parse(R"({"content":[{"type":"text",
      "text":"Login Zelvo Cloud obrigatório. Execute `zelvo login` antes de usar o MCP Cloud."}],"isError":true})"))
        << path;
  }
  // Removes the link to the device, not the device.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelvo::cloud_agents
