// `zelvo bootstrap --dry-run` runs in-process: its options come from the
// command, the project folder from the edges' environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/scoped_env.hpp"
#include "cmd/bootstrap_request.hpp"
#include "fake_edges.hpp"

namespace zelvo::cmd {
namespace {

using ::testing::HasSubstr;
using testing::FakeEdges;
using zelvo::testing::ScopedEnv;
using zelvo::testing::TempFolder;

// Runs the command with a project, name and runtime already given and prompts turned off. The
// printed text shows how the options were understood; the fakes' records show that no process was
// started and no request sent.
TEST(BootstrapCommand, ADryRunPrintsTheRequestAndStartsNothing) {
  TempFolder home("bootstrap-command-home");
  TempFolder project("bootstrap-command-project");
  ScopedEnv h("HOME", home.path());
  FakeEdges fakes(
      [](const Context&, const utils::HttpRequest&, const utils::HttpOptions&) -> Result<utils::HttpAnswer> {
        // A request would get an error instead of an answer, and it would also appear in the
        // exchanges checked at the end.
        return Fail("sem rede no teste");
      },
      edges::Environment(edges::Environment::Variables{{"ZELVO_PROJECT_DIR", project.path()}}));
  BootstrapOptions options;
  options.project = project.path();
  options.name = "Loja";
  options.runtime = "codex";
  options.all = true;
  options.dry_run = true;
  options.non_interactive = true;

  auto ran = RunBootstrapCLI(fakes.Get(), options);
  ASSERT_TRUE(ran) << ran.error().message();
  const std::string out = fakes.out.str();
  EXPECT_THAT(out, HasSubstr("Dry-run do Bootstrap"));
  EXPECT_THAT(out, HasSubstr("Projeto: Loja\n"));
  EXPECT_THAT(out, HasSubstr("Pasta: " + project.path() + "\n"));
  // The short name "codex" given as an option is printed under its display name.
  EXPECT_THAT(out, HasSubstr("Runtime: Codex CLI\n"));
  EXPECT_THAT(out, HasSubstr("Destino: Vault local\n"));
  // Printing the right text is not enough: both records must be empty for the run to count as dry.
  EXPECT_TRUE(fakes.runner->Started().empty());
  EXPECT_TRUE(fakes.transport->Exchanges().empty());
}

}  // namespace
}  // namespace zelvo::cmd
