// The client over an in-process transport: what it hands the transport, and
// the rules it keeps whatever the transport answers (time and size limits,
// cancellation, secrets kept out of errors).
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/fake_http_transport.hpp"
#include "../support/scoped_env.hpp"
#include "cloud/base_url.hpp"
#include "cloud/client.hpp"
#include "utils/process.hpp"

namespace zelvo::cloud {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using zelvo::testing::Answer;
using zelvo::testing::FakeHttpTransport;
using zelvo::testing::HeaderOf;

// Already ends in /api/v1, so the URLs expected in the messages below are this text plus the path
// of the operation.
constexpr const char* kService = "http://nuvem.test/api/v1";

// Gives the same answer to whatever is asked. Status and body are captured by copy because the
// handler runs after this function has returned.
std::shared_ptr<FakeHttpTransport> Answering(long status, std::string body) {
  return std::make_shared<FakeHttpTransport>(
      [status, body](const Context&, const utils::HttpRequest&, const utils::HttpOptions&) -> Result<utils::HttpAnswer> {
        return Answer(status, body);
      });
}

// A transport that answers only when the context is cancelled or the time
// the client allowed has passed, as a service that never answers.
std::shared_ptr<FakeHttpTransport> NeverAnswering() {
  return std::make_shared<FakeHttpTransport>(
      [](const Context& ctx, const utils::HttpRequest&, const utils::HttpOptions& options) -> Result<utils::HttpAnswer> {
        // WaitFor is true when the context was cancelled and false when the time ran out, so the
        // two causes end in different errors.
        if (ctx.WaitFor(options.timeout)) return Fail(utils::ErrCancelled);
        return Fail(Errorf("tempo esgotado ({} ms)", options.timeout.count()));
      });
}

TEST(ClientTransport, TheClientsTimeAndRulesGoToTheTransport) {
  auto transport = NeverAnswering();
  // The 300 ms travel from the constructor to the options of the request, and the fake waits
  // exactly that long; the number then shows up in the error.
  Client impatient(kService, transport, std::chrono::milliseconds(300));
  EXPECT_EQ(impatient.Timeout(), std::chrono::milliseconds(300));
  Context ctx;
  auto slow = impatient.Login(ctx, "ana@zelvo.dev", "senha-forte");
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().message(),
            "falha na requisição POST http://nuvem.test/api/v1/auth/login: tempo esgotado (300 ms)");

  const auto exchanges = transport->Exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  const auto& sent = exchanges[0];
  EXPECT_EQ(sent.options.timeout, std::chrono::milliseconds(300));
  EXPECT_EQ(sent.options.redirects, utils::RedirectRule::kSameOrigin);
  // The path must go out as written: a transport that collapsed dot segments would change which
  // resource is addressed.
  EXPECT_TRUE(sent.options.path_as_is);
  EXPECT_EQ(sent.options.max_error_body_bytes, kMaxErrorBodyBytes);
  EXPECT_EQ(sent.request.method, "POST");
  EXPECT_EQ(HeaderOf(sent.request, "Content-Type"), "application/json");
  // A login comes before there is any token to send.
  EXPECT_EQ(HeaderOf(sent.request, "Authorization"), "");
  // Without a third argument the client allows 30 seconds.
  EXPECT_EQ(Client(kService, transport).Timeout(), std::chrono::seconds(30));
}

TEST(ClientTransport, CancellationReachesTheTransport) {
  Client client(kService, NeverAnswering());
  Context ctx;
  // Cancels after 50 ms, well within the default of 30 seconds, so the wait ends by cancellation
  // and not by timeout. The thread uses ctx by reference and is joined before the first ASSERT:
  // leaving the test with it still joinable would end the whole program.
  std::thread canceller([&ctx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ctx.Cancel();
  });
  auto cancelled = client.Login(ctx, "ana@zelvo.dev", "x");
  canceller.join();
  ASSERT_FALSE(cancelled);
  // The client adds its own text around the error, yet the kind must survive so that callers can
  // still recognise a cancellation.
  EXPECT_TRUE(Is(cancelled.error(), utils::ErrCancelled));
  EXPECT_THAT(cancelled.error().message(), HasSubstr("operação cancelada"));
}

TEST(ClientTransport, AnswersOverTheCapAreRefusedWhateverTheTransport) {
  Context ctx;
  Session session{.access_token = "acesso"};

  // A success body larger than its shape allows (workspace lists: 16 MiB).
  const std::string huge = "[" + std::string((16u << 20) + 10, ' ') + "]";
  auto listed = Client(kService, Answering(200, huge)).ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message(),
            "falha na requisição GET http://nuvem.test/api/v1/workspaces: resposta maior que o limite de 16 MiB");

  // A refusal is read no further than its cap.
  const std::string long_text(40000, 'x');
  // Unlike a success body, an overlong refusal is cut and not rejected: the status and the first
  // kMaxErrorBodyBytes characters still reach the user.
  auto refused = Client(kService, Answering(500, long_text)).ListWorkspaces(ctx, session);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Zelvo Cloud retornou HTTP 500: " + long_text.substr(0, kMaxErrorBodyBytes));

  // A streamed answer stops at its cap: the sink never sees more.
  std::string received;
  // The service offers 100 bytes and the last argument allows 40. The sink may receive a part
  // before the error, so a caller must not treat what it has received as complete until the call
  // succeeds.
  auto pulled = Client(kService, Answering(200, std::string(100, 'a')))
                    .StreamWorkspacePull(
                        ctx, session, "w1", 0,
                        [&](std::string_view piece) -> Result<void> {
                          received += piece;
                          return {};
                        },
                        40);
  ASSERT_FALSE(pulled);
  EXPECT_THAT(pulled.error().message(), HasSubstr("resposta maior que o limite"));
  EXPECT_LE(received.size(), 40u);
}

TEST(ClientTransport, SecretsEchoedByTheServiceStayOutOfErrors) {
  Context ctx;
  // Plays a service that repeats the request body and the Authorization header in its refusal,
  // which the client normally quotes in its error.
  auto echo = std::make_shared<FakeHttpTransport>(
      [](const Context&, const utils::HttpRequest& request, const utils::HttpOptions&) -> Result<utils::HttpAnswer> {
        return Answer(400, "recebido: " + request.body.value_or("") + " " + HeaderOf(request, "Authorization"));
      });
  Client client(kService, echo);
  auto login = client.Login(ctx, "ana@zelvo.dev", "senha-secreta");
  ASSERT_FALSE(login);
  // The password is gone while the address remains, so the secret is taken out of the text and the
  // rest of the message is kept.
  EXPECT_THAT(login.error().message(), Not(HasSubstr("senha-secreta")));
  EXPECT_THAT(login.error().message(), HasSubstr("ana@zelvo.dev"));

  // The same rule for a token that came back from the header and not from the body.
  Session session{.access_token = "token-de-acesso", .refresh_token = "token-de-renovacao"};
  auto listed = client.ListWorkspaces(ctx, session);
  ASSERT_FALSE(listed);
  EXPECT_THAT(listed.error().message(), Not(HasSubstr("token-de-acesso")));
}

TEST(ClientTransport, IdentifiersAreCheckedBeforeAnythingIsSent) {
  Context ctx;
  // This transport would answer with success, so the failure below can come only from the client's
  // own check.
  auto transport = Answering(200, "[]");
  Session session{.access_token = "acesso"};
  auto members = Client(kService, transport).ListWorkspaceMembers(ctx, session, "..");
  ASSERT_FALSE(members);
  EXPECT_TRUE(transport->Exchanges().empty());
}

TEST(ClientTransport, NewClientReadsTheAddressFromTheGivenEnvironment) {
  auto transport = Answering(200, "[]");
  // The address has spaces, no scheme and a final slash; it is trimmed, given https and completed
  // with /api/v1.
  const Access access{edges::Environment(edges::Environment::Variables{{"ZELVO_CLOUD_API_URL", " nuvem.exemplo.dev/ "}}), transport};
  EXPECT_EQ(NewClient(access, "").BaseURL(), "https://nuvem.exemplo.dev/api/v1");
  // An explicit address wins over the environment and keeps its own http scheme.
  EXPECT_EQ(NewClient(access, "http://outra.test").BaseURL(), "http://outra.test/api/v1");
  Context ctx;
  Session session{.access_token = "acesso"};
  ASSERT_TRUE(NewClient(access, "").ListWorkspaces(ctx, session));
  ASSERT_EQ(transport->Exchanges().size(), 1u);
  EXPECT_EQ(transport->Exchanges()[0].request.url, "https://nuvem.exemplo.dev/api/v1/workspaces");
}

// Only an access's environment names the service: the process's is never
// read, so a blank address given to the client itself is the built-in one.
TEST(ClientTransport, TheProcessEnvironmentNeverNamesTheService) {
  // Puts an address in the process's environment that would be noticed in the results if anything
  // read it.
  zelvo::testing::ScopedEnv process("ZELVO_CLOUD_API_URL", "processo.invalid");
  EXPECT_EQ(Client("", Answering(200, "[]")).BaseURL(), DefaultBaseURL());
  // This Access carries an environment with no variables set, and the blank argument counts as
  // none, so the built-in address is what remains.
  EXPECT_EQ(NewClient(Access{.transport = Answering(200, "[]")}, " ").BaseURL(), DefaultBaseURL());
  EXPECT_EQ(DefaultBaseURL().find("processo.invalid"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::cloud
