#include "bootstrap/note_links.hpp"

#include "vault/vault_names.hpp"

namespace zelvo::bootstrap {
namespace {

// "|" would start the alias, "[" and "]" end or open a link, a line break
// ends it; the folder-safe name (vault::sanitizePathSegment) keeps none of
// these in the path.
std::string LinkText(std::string_view title) {
  std::string text;
  for (char c : title) {
    if (c == '[' || c == ']') continue;
    if (c == '|') {
      text += '-';
    } else if (c == '\n' || c == '\r') {
      text += ' ';
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

std::string wikiLink(std::string_view note_path, std::string_view title) {
  if (note_path.ends_with(".md")) note_path.remove_suffix(3);
  return "[[" + std::string(note_path) + "|" + LinkText(title) + "]]";
}

std::string projectNotePath(const BootstrapRequest& request) {
  return "Knowledge/Projetos/" + vault::sanitizePathSegment(request.ProjectName) + "/README.md";
}

std::string projectLink(const BootstrapRequest& request) {
  return wikiLink(projectNotePath(request), request.ProjectName);
}

std::vector<linkedNote> phaseNotes(const std::vector<bootstrapPhase>& phases, const BootstrapRequest& request) {
  std::vector<linkedNote> notes;
  for (const auto& phase : phases) {
    const std::vector<std::string> paths = resolveBootstrapPhaseFiles(phase, request);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      notes.push_back({paths[i], i < phase.DefaultTitles.size() ? phase.DefaultTitles[i] : paths[i]});
    }
  }
  return notes;
}

std::string noteLinks(const std::vector<linkedNote>& notes) {
  std::string text;
  for (const auto& note : notes) text += (text.empty() ? "" : ", ") + wikiLink(note.Path, note.Title);
  return text;
}

}  // namespace zelvo::bootstrap
