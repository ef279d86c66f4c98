// The Obsidian release on the release service: which asset to download.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edges/environment.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::installer {

// The build's platform names, as the release lookup and the preflight
// report them.
inline constexpr const char* kBuildOS = "linux";
#if defined(__aarch64__)
inline constexpr const char* kBuildArch = "arm64";
#elif defined(__i386__)
inline constexpr const char* kBuildArch = "386";
#else
inline constexpr const char* kBuildArch = "amd64";
#endif

inline constexpr const char* kDefaultReleaseAPI = "https://api.github.com";

struct ReleaseAsset {
  std::string name;    // "name"
  std::string url;     // "browser_download_url"
  std::string digest;  // "digest", e.g. "sha256:<hex>"; may be empty
};

// ZELVO_GITHUB_API_URL of the command's environment when not blank, else the
// public API; without a trailing "/".
std::string ReleaseAPIBase(const edges::Environment& environment);

// The assets of a release document in their order. A document that is not
// JSON, not an object, or whose members have the wrong types is an error.
Result<std::vector<ReleaseAsset>> ParseReleaseAssets(std::string_view body);

// The asset test of the AppImage install: the name, lower-cased, ends in
// ".appimage". No choice by processor: the first one listed wins.
bool IsAppImage(const ReleaseAsset& asset);

// The first asset of the latest Obsidian release that `accept` takes, asked
// of the release service the environment names.
Result<ReleaseAsset> LatestObsidianAsset(const ContextPtr& context, const edges::Environment& environment,
                                         const std::function<bool(const ReleaseAsset&)>& accept);

// The expected SHA-256 of a digest of the form "sha256:<hex>" (hex
// lower-cased); nothing for an empty digest or another algorithm.
std::optional<std::string> ExpectedSHA256(const std::string& digest);

}  // namespace zelvo::installer
