/*
 * Decides by substring search whether a path touches a knowledge area. With a vault, the path is
 * first cut down to the part below it, and that part goes through the same search.
 */
#include "write/protected_path.hpp"

#include <array>
#include <string>

namespace zelvo::write {
namespace {

constexpr std::array<std::string_view, 5> kProtectedAreas = {
    "/AI/Memory/", "/AI/Decisions/", "/AI/Context/", "/Knowledge/", "/Projects/",
};

std::string_view TrimSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool IsProtectedKnowledgePath(std::string_view path) {
  // The added slashes let a bare "Knowledge" match as "/Knowledge/", while "/MyKnowledge" still
  // does not.
  std::string wrapped = "/";
  wrapped.append(TrimSlashes(path));
  wrapped += '/';
  for (std::string_view area : kProtectedAreas) {
    if (wrapped.find(area) != std::string::npos) return true;
  }
  return false;
}

bool IsProtectedKnowledgePath(std::string_view path, std::string_view vault_dir) {
  if (vault_dir.empty()) return IsProtectedKnowledgePath(path);
  // Cutting "/" off "/Projects/x" would leave "Projects/x", which the separator test below
  // rejects.
  if (vault_dir == "/") return IsProtectedKnowledgePath(path);
  if (!path.starts_with(vault_dir)) return false;
  std::string_view below = path.substr(vault_dir.size());
  // Keeps a sibling out: for the vault "/v", the path "/v2/Projects" leaves "2/Projects".
  if (!below.empty() && below.front() != '/') return false;
  return IsProtectedKnowledgePath(below);
}

}  // namespace zelvo::write
