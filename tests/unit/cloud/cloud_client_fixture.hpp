// A test fixture with the fake cloud service (one per test suite, reset
// before each test), a client pointed at it and an environment whose session
// file is private to the test.
#pragma once

#include <gtest/gtest.h>

#include "cloud/access.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud_test_support.hpp"
#include "utils/context.hpp"

namespace zelvo::cloud::testing {

class CloudServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fake = new FakeCloudProcess(); }
  static void TearDownTestSuite() {
    delete fake;
    fake = nullptr;
  }
  void SetUp() override { fake->Reset(); }

  // A new account and its session; fails the test when the service refuses.
  Session SignUp(const std::string& name = "Ana Souza", const std::string& email = "ana@zelvo.dev",
                 const std::string& password = "senha-forte") {
    auto session = client.Register(ctx, name, email, password);
    EXPECT_TRUE(session) << (session ? "" : session.error().message());
    return session.value_or(Session{});
  }

  inline static FakeCloudProcess* fake = nullptr;
  Context ctx;
  TempDir dir;
  std::string session_path = dir / "session.json";
  // The session in the test's folder; no ZELVO_CLOUD_API_URL.
  edges::Environment environment{edges::Environment::Variables{{"ZELVO_CLOUD_SESSION_FILE", session_path}}};
  Access access{.environment = environment, .transport = edges::CurlTransport()};
  Client client{fake->BaseURL()};
};

}  // namespace zelvo::cloud::testing
