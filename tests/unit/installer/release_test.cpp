/*
 * Checks how the latest Obsidian release is found: the service address is chosen, the JSON answer
 * is parsed, an asset is picked and its digest is read. The first tests call these steps
 * separately on literal input. The fixture tests then run the whole lookup through
 * LatestObsidianAsset against a server on loopback, including bad answers, a stopped server and a
 * cancelled context. The last test covers the address schemes the HTTP layer refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../utils/env_override.hpp"
#include "fake_release_service.hpp"
#include "installer/http_get.hpp"
#include "installer/release.hpp"
#include "utils/process.hpp"

namespace zelvo::installer {
namespace {

using utils::testing::EnvOverride;

// An unset, empty or blank setting falls back to the public GitHub address. Any other value loses
// its surrounding spaces and all trailing slashes, so that a path can be appended: "/api/v3//"
// becomes "/api/v3".
TEST(ReleaseAPI, BaseAddressIsASetting) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "https://api.github.com"},
      {"", "https://api.github.com"},
      {"   ", "https://api.github.com"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {" http://127.0.0.1:8080/ ", "http://127.0.0.1:8080"},
      {"https://ghe.example.test/api/v3//", "https://ghe.example.test/api/v3"},
  };
  // The process's own setting is not the command's.
  EnvOverride process("ZELVO_GITHUB_API_URL", "http://processo.invalid");
  for (const auto& [setting, expected] : cases) {
    // The null first row stands for a variable that is not set, as opposed to one set to an empty
    // text.
    const edges::Environment environment = edges::Environment().With("ZELVO_GITHUB_API_URL", setting);
    EXPECT_EQ(ReleaseAPIBase(environment), expected) << setting.value_or("(unset)");
  }
}

// Fields the code does not use, such as tag_name and size, are ignored, and assets keep the order
// of the document, on which the choice of the first AppImage depends.
TEST(ReleaseDocument, AssetsAreReadInOrder) {
  auto assets = ParseReleaseAssets(R"({
    "tag_name": "v1", "extra": {"x": 1},
    "assets": [
      {"name": "a.dmg", "browser_download_url": "https://x/a.dmg", "size": 3},
      {"name": "B.AppImage", "browser_download_url": "https://x/B.AppImage", "digest": "sha256:ABC"},
      {"name": null, "browser_download_url": "https://x/c"}
    ]})");
  ASSERT_TRUE(assets) << assets.error().message();
  ASSERT_EQ(assets->size(), 3u);
  EXPECT_EQ((*assets)[0].name, "a.dmg");
  EXPECT_EQ((*assets)[0].url, "https://x/a.dmg");
  // A digest that is absent reads as an empty string, and so does the null name of the third
  // asset. Neither makes the document invalid.
  EXPECT_EQ((*assets)[0].digest, "");
  EXPECT_EQ((*assets)[1].digest, "sha256:ABC");
  EXPECT_EQ((*assets)[2].name, "");
  EXPECT_FALSE(IsAppImage((*assets)[0]));
  EXPECT_TRUE(IsAppImage((*assets)[1]));
}

TEST(ReleaseDocument, EmptyAndBrokenDocuments) {
  // A release without assets is a valid document with an empty list. The complaint about a missing
  // installer comes later, when an asset is chosen.
  for (const char* empty : {"{}", R"({"assets": null})", R"({"assets": []})"}) {
    auto assets = ParseReleaseAssets(empty);
    ASSERT_TRUE(assets) << empty;
    EXPECT_TRUE(assets->empty()) << empty;
  }
  // A parser that recurses for each bracket could exhaust the stack on this input. It has to come
  // back as an ordinary error.
  const std::string deep(100000, '[');
  // These are not JSON, not an object, or carry a field of the wrong type. The 1e400 is beyond the
  // range of a double, so the document fails although its asset list is fine and the bad number
  // belongs to a field that is otherwise ignored.
  for (const char* broken : {"", "<html>", "[1, 2]", R"({"assets": 7})", R"({"assets": [3]})",
                             R"({"assets": [{"name": 5}]})", R"({"assets": [{"browser_download_url": {}}]})",
                             R"({"assets": [{"name": "x", "digest": []}]})", R"({"assets": [], "size": 1e400})",
                             deep.c_str()}) {
    auto assets = ParseReleaseAssets(broken);
    ASSERT_FALSE(assets) << broken;
    EXPECT_TRUE(assets.error().message().starts_with("resposta inválida do serviço de releases Obsidian: "))
        << assets.error().message();
  }
}

// The name has to end in ".appimage" in any case. A ".zsync" after it disqualifies the file, and
// so does a missing dot.
TEST(ReleaseDocument, AppImageTestIgnoresCase) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Obsidian-1.5.3.AppImage", true}, {"obsidian.appimage", true},  {"OBSIDIAN.APPIMAGE", true},
      {"Obsidian-1.5.3.AppImage.zsync", false}, {"Obsidian.dmg", false}, {"appimage", false}, {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(IsAppImage({name, "", ""}), expected) << name;
}

// The result has three meanings: a hex text to compare with, an empty text that no file can match,
// and nullopt for no check. Hex is lowered to one case, and the prefix is recognised in any case
// and with spaces around the whole. Other algorithms and bare hex give nullopt.
TEST(ReleaseDocument, OnlySha256DigestsAreChecked) {
  EXPECT_EQ(ExpectedSHA256("sha256:ABCdef0123"), "abcdef0123");
  EXPECT_EQ(ExpectedSHA256(" sha256:ab "), "ab");
  EXPECT_EQ(ExpectedSHA256("SHA256:ab"), "ab");
  EXPECT_EQ(ExpectedSHA256("sha256:"), "") << "a sha256 digest with nothing can never match";
  EXPECT_EQ(ExpectedSHA256(""), std::nullopt);
  EXPECT_EQ(ExpectedSHA256("sha512:ab"), std::nullopt);
  EXPECT_EQ(ExpectedSHA256("ab"), std::nullopt);
}

// Gives the lookup a fake service through an environment object instead of the variables of the
// process. The proxy exception is the one setting that has to be made in the process itself.
class LatestAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(service_.Port(), 0);
    environment_ = edges::Environment(edges::Environment::Variables{{"ZELVO_GITHUB_API_URL", service_.BaseURL()}});
    // libcurl reads the proxy settings of the process itself.
    no_proxy_.emplace("no_proxy", "127.0.0.1");  // the fake is on loopback, whatever proxy the machine sets
  }

  fixtures::FakeReleaseService service_;
  edges::Environment environment_;
  // Being optional, the override can start in SetUp and then last as long as the fixture.
  std::optional<EnvOverride> no_proxy_;
};

TEST_F(LatestAssetTest, FirstAppImageWithTheUserAgent) {
  auto asset = LatestObsidianAsset(Context::Background(), environment_, &IsAppImage);
  ASSERT_TRUE(asset) << asset.error().message();
  EXPECT_EQ(asset->name, "Obsidian-1.5.3.AppImage");
  EXPECT_EQ(asset->url, service_.BaseURL() + "/download/Obsidian-1.5.3.AppImage");
  // The digest is handed over with its algorithm prefix still on. Taking that off is the work of
  // ExpectedSHA256.
  EXPECT_EQ(asset->digest, "sha256:" + service_.AssetSHA256());
  auto requests = service_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/repos/obsidianmd/obsidian-releases/releases/latest");
  EXPECT_EQ(requests[0].user_agent, "ZelvoRuvek/1.0");
}

TEST_F(LatestAssetTest, TheFirstListedAppImageWinsWhateverItsProcessor) {
  ASSERT_TRUE(service_.SetMode("arm-first"));
  auto asset = LatestObsidianAsset(Context::Background(), environment_, &IsAppImage);
  ASSERT_TRUE(asset);
  // The filter passed in looks only at the file name ending, so the ARM build is accepted on any
  // machine when it is listed first.
  EXPECT_EQ(asset->name, "Obsidian-1.5.3-arm64.AppImage");
}

TEST_F(LatestAssetTest, FailureModes) {
  // The whole message can be compared in these cases, because the status code and the build
  // architecture are all that varies in it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"release-404", "falha ao consultar releases Obsidian: HTTP 404"},
      {"release-500", "falha ao consultar releases Obsidian: HTTP 500"},
      {"no-appimage", std::string("não foi encontrado instalador oficial do Obsidian para linux/") + kBuildArch},
  };
  for (const auto& [mode, message] : cases) {
    ASSERT_TRUE(service_.SetMode(mode));
    auto asset = LatestObsidianAsset(Context::Background(), environment_, &IsAppImage);
    ASSERT_FALSE(asset) << mode;
    EXPECT_EQ(asset.error().message(), message);
  }
  // Only the start is compared here, since the text after it describes the parsing problem. Both
  // modes answer successfully at the HTTP level but with an unusable body.
  for (const std::string mode : {"garbage", "assets-not-list"}) {
    ASSERT_TRUE(service_.SetMode(mode));
    auto asset = LatestObsidianAsset(Context::Background(), environment_, &IsAppImage);
    ASSERT_FALSE(asset) << mode;
    EXPECT_TRUE(asset.error().message().starts_with("resposta inválida do serviço de releases Obsidian: "))
        << asset.error().message();
  }
}

TEST_F(LatestAssetTest, UnreachableServiceAndCancelledContext) {
  std::string base = service_.BaseURL();
  // The environment keeps the old address, so the next lookup tries a port where nobody listens
  // any more.
  service_.Stop();
  auto unreachable = LatestObsidianAsset(Context::Background(), environment_, &IsAppImage);
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().message().starts_with("falha ao consultar releases Obsidian: não foi possível conectar"))
      << unreachable.error().message();

  auto cancelled_context = Context::Background();
  cancelled_context->Cancel();
  // The server is still stopped, so this lookup has two reasons to fail. The cancellation has to
  // be the one reported, and callers recognise it by its error value instead of its text.
  auto cancelled = LatestObsidianAsset(cancelled_context, environment_, &IsAppImage);
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(Is(cancelled.error(), utils::ErrCancelled));
}

// libcurl itself can handle schemes such as file, which would read local files. The message
// checked here shows that the address was refused for its scheme and not because a transfer
// failed.
TEST(HttpGet, OnlyHttpAndHttpsAreFetched) {
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    auto answer = HttpGet(Context::Background(), url);
    ASSERT_FALSE(answer) << url;
    EXPECT_NE(answer.error().message().find("apenas http e https"), std::string::npos) << answer.error().message();
  }
}

}  // namespace
}  // namespace zelvo::installer
