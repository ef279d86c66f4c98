#include "utils/clean_path.hpp"

#include <algorithm>
#include <vector>

namespace zelvo::utils {
namespace {

std::vector<std::string_view> Elements(std::string_view path) {
  std::vector<std::string_view> elements;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) elements.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return elements;
}

}  // namespace

// One pass, writing into the result as it reads: every path lookup of a
// command goes through here, so it allocates once and copies each kept
// element once.
std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::string out;
  out.reserve(path.size());
  if (rooted) out += '/';
  // Where a ".." may no longer take away an element: past the root, or past
  // the ".." elements that a relative path keeps at its start.
  std::size_t floor = out.size();
  const std::size_t size = path.size();
  std::size_t at = rooted ? 1 : 0;
  while (at < size) {
    const std::size_t end = std::min(path.find('/', at), size);
    const std::string_view element = path.substr(at, end - at);
    at = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (out.size() > floor) {
        const std::size_t slash = out.rfind('/');
        out.resize(slash == std::string::npos || slash < floor ? floor : slash);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        floor = out.size();
      }
      continue;
    }
    if (out.size() > (rooted ? 1 : 0)) out += '/';
    out.append(element);
  }
  return out.empty() ? "." : out;
}

std::string JoinPath(std::string_view first, std::string_view second) {
  if (first.empty()) return second.empty() ? "" : CleanPath(second);
  if (second.empty()) return CleanPath(first);
  std::string joined(first);
  joined += '/';
  joined.append(second);
  return CleanPath(joined);
}

std::string RelativePath(std::string_view base, std::string_view target) {
  auto from = Elements(base);
  auto to = Elements(target);
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < from.size(); ++i) out += out.empty() ? ".." : "/..";
  for (std::size_t i = common; i < to.size(); ++i) {
    if (!out.empty()) out += '/';
    out.append(to[i]);
  }
  return out.empty() ? "." : out;
}

std::string BaseName(std::string_view path) {
  std::string clean = CleanPath(path);
  if (clean == "/") return "/";
  auto slash = clean.rfind('/');
  return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

std::string DirName(std::string_view path) {
  std::string clean = CleanPath(path);
  auto slash = clean.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return clean.substr(0, slash);
}

}  // namespace zelvo::utils
