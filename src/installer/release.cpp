/*
 * Asks the release service for the latest Obsidian release and picks the asset to download.
 * LatestObsidianAsset fetches the document, checks the HTTP status, has the body decoded into
 * assets and returns the first one the caller's test accepts. Decoding forgives absent or null
 * members but not wrong types. The chosen asset's digest is read separately, by ExpectedSHA256,
 * when the download starts.
 */
#include "installer/release.hpp"

#include <algorithm>
#include <cctype>

#include "installer/http_get.hpp"
#include "utils/json.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::installer {
namespace {

constexpr const char* kLatestReleasePath = "/repos/obsidianmd/obsidian-releases/releases/latest";

std::string LowerASCII(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An absent or null member is the empty text; any other type is an error.
Result<std::string> TextMember(const utils::Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::string();
  if (!found->is_string()) return Fail(fmt::format("o campo \"{}\" de um asset não é um texto", key));
  return found->get<std::string>();
}

Result<ReleaseAsset> DecodeAsset(const utils::Json& value) {
  if (!value.is_object()) return Fail("um item de \"assets\" não é um objeto");
  ReleaseAsset asset;
  asset.name = ZELVO_TRY(TextMember(value, "name"));
  asset.url = ZELVO_TRY(TextMember(value, "browser_download_url"));
  asset.digest = ZELVO_TRY(TextMember(value, "digest"));
  return asset;
}

Result<std::vector<ReleaseAsset>> DecodeRelease(std::string_view body) {
  auto document = utils::ParseJSON(body);
  if (!document) return Fail(document.error());
  if (!document->is_object()) return Fail("o documento não é um objeto JSON");
  std::vector<ReleaseAsset> assets;
  auto list = document->find("assets");
  // A release without assets decodes to an empty list, not an error; LatestObsidianAsset then ends
  // with its "no installer found" failure.
  if (list == document->end() || list->is_null()) return assets;
  if (!list->is_array()) return Fail("o campo \"assets\" não é uma lista");
  // One malformed item fails the whole document, even if an earlier asset would have been
  // accepted.
  for (const utils::Json& item : *list) assets.push_back(ZELVO_TRY(DecodeAsset(item)));
  return assets;
}

}  // namespace

std::string ReleaseAPIBase(const edges::Environment& environment) {
  std::string base = environment.Trimmed("ZELVO_GITHUB_API_URL");
  if (base.empty()) base = kDefaultReleaseAPI;
  while (base.ends_with('/')) base.pop_back();
  // The release path begins with "/", so a slash left here would be doubled; a base ending in "//"
  // loses both.
  return base;
}

Result<std::vector<ReleaseAsset>> ParseReleaseAssets(std::string_view body) {
  auto assets = DecodeRelease(body);
  if (!assets) return Fail(Wrap(assets.error(), "resposta inválida do serviço de releases Obsidian: %w"));
  return assets;
}

bool IsAppImage(const ReleaseAsset& asset) { return LowerASCII(asset.name).ends_with(".appimage"); }

Result<ReleaseAsset> LatestObsidianAsset(const ContextPtr& context, const edges::Environment& environment,
                                         const std::function<bool(const ReleaseAsset&)>& accept) {
  auto answer = HttpGet(context, ReleaseAPIBase(environment) + kLatestReleasePath);
  if (!answer) return Fail(Wrap(answer.error(), "falha ao consultar releases Obsidian: %w"));
  if (!IsSuccessStatus(answer->status)) {
    return Fail(fmt::format("falha ao consultar releases Obsidian: HTTP {}", answer->status));
  }
  std::vector<ReleaseAsset> assets = ZELVO_TRY(ParseReleaseAssets(answer->body));
  for (const ReleaseAsset& asset : assets) {
    // Order decides: with two matching assets the one listed first is returned, and the rest are
    // not tried.
    if (accept(asset)) return asset;
  }
  return Fail(fmt::format("não foi encontrado instalador oficial do Obsidian para {}/{}", kBuildOS, kBuildArch));
}

std::optional<std::string> ExpectedSHA256(const std::string& digest) {
  std::string trimmed(utils::TrimSpace(digest));
  // Lowering the whole text first lets the prefix match in any case: " SHA256:AB12 " is trimmed
  // and lowered to "sha256:ab12", and dropping the 7 prefix characters leaves "ab12".
  std::string lowered = LowerASCII(trimmed);
  if (!lowered.starts_with("sha256:")) return std::nullopt;
  return lowered.substr(7);
}

}  // namespace zelvo::installer
