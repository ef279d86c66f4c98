/*
 * Checks the small rules at the edge of the service without a store: which workspace paths it
 * accepts, how a request body and a bearer token are read, and what an error shows the caller. The
 * paths are also run through the client's own rules.
 */
#include <gtest/gtest.h>

#include "cloud_service/path_rules.hpp"
#include "cloud_service/request_body.hpp"
#include "cloud_service/service_error.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::cloud_service {
namespace {

// Every path the service accepts is one the client takes as it is.
TEST(PathRulesTest, AcceptedPathsAreTheClientsOwnUnchanged) {
  for (const char* path : {"a.md", "docs/plano.md", "Área/ação – notas.md", "diagram.svg", "notas", "a b/c d.md",
                           "AI/notas.md", "x/AI/Conflicts.md"}) {
    EXPECT_TRUE(CheckWorkspacePath(path)) << path;
    EXPECT_EQ(workspace::CleanRelativePath(path), path);
    EXPECT_FALSE(workspace::OutsideSynchronisedFiles(path)) << path;
  }
}

TEST(RequestBodyTest, BodiesAreBoundedObjects) {
  // One byte over the limit is a 413 even though the text is only blanks.
  EXPECT_EQ(StatusOf(ParseRequestBody(std::string(101, ' '), 100).error()), 413);
  EXPECT_EQ(StatusOf(ParseRequestBody("[1]", 100).error()), 400);
  EXPECT_EQ(StatusOf(ParseRequestBody("{\"a\":", 100).error()), 400);
  EXPECT_EQ(StatusOf(ParseRequestBody("{\"a\":\"\\ud800\"}", 100).error()), 400);
  // At 600 bytes this fits the limit of 1000, so the refusal is not about size.
  EXPECT_EQ(StatusOf(ParseRequestBody(std::string(300, '[') + std::string(300, ']'), 1000).error()), 400);
  // An empty body counts as an empty object, so a request without one is not an error.
  EXPECT_TRUE(ParseRequestBody("", 100)->is_object());
  EXPECT_EQ(BearerToken("bearer abc "), "abc");
  EXPECT_EQ(BearerToken("abc"), "abc");
}

// A plain Error is replaced by a fixed message, while a ServiceError keeps its own text.
TEST(ServiceErrorTest, InternalFailuresDoNotReachTheCaller) {
  EXPECT_EQ(ErrorBody(Error("PostgreSQL: relation users does not exist")),
            "{\"message\":\"Erro interno do Zelvo Cloud; tente novamente.\"}");
  EXPECT_EQ(ErrorBody(ServiceError(404, "Workspace não encontrado.")), "{\"message\":\"Workspace não encontrado.\"}");
}

}  // namespace
}  // namespace zelvo::cloud_service
