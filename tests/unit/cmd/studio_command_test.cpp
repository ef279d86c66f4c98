// `zelvo studio` starts the desktop app through the edges' runner.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/files.hpp"
#include "../support/scoped_env.hpp"
#include "cmd/families.hpp"
#include "fake_edges.hpp"

namespace zelvo::cmd {
namespace {

using testing::FakeEdges;
using zelvo::testing::InFolder;
using zelvo::testing::TempFolder;
using zelvo::testing::WriteAll;

// Fails each request with an error, so a command that tried the network in these tests would get a
// failure and never reach a server.
zelvo::testing::FakeHttpTransport::Handler NoNetworkInStudioTests() {
  return [](const Context&, const utils::HttpRequest&, const utils::HttpOptions&) -> Result<utils::HttpAnswer> {
    return Fail("sem rede no teste");
  };
}

// RunStudio is given only the edges, no path, so it finds the app from the working folder. The
// fake runner just records the start, which is why the written script never has to run.
TEST(StudioCommand, StartsTheBuiltAppDetached) {
  TempFolder project("studio-command");
  WriteAll(project.path() + "/dist/zelvo-studio", "#!/bin/sh\n");
  InFolder here(project.path());
  FakeEdges fakes(NoNetworkInStudioTests());

  ASSERT_TRUE(RunStudio(fakes.Get()));
  const auto started = fakes.runner->Started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, project.path() + "/dist/zelvo-studio");
  EXPECT_TRUE(started[0].args.empty());
  EXPECT_EQ(fakes.out.str(), "");
}

TEST(StudioCommand, AFailedStartSaysWhat) {
  TempFolder project("studio-command");
  WriteAll(project.path() + "/dist/zelvo-studio", "#!/bin/sh\n");
  InFolder here(project.path());
  FakeEdges fakes(NoNetworkInStudioTests());
  // The refusal is set before RunStudio because the runner has to fail during the call. Its text
  // must come through unchanged after the command's own prefix.
  fakes.runner->refusal = Error("permissão negada");

  auto started = RunStudio(fakes.Get());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(), "não foi possível abrir o Zelvo Studio: permissão negada");
}

}  // namespace
}  // namespace zelvo::cmd
