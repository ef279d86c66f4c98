/*
 * Builds the wiki links between a project's notes. PhaseNotes turns phases into path and title
 * pairs, WikiLink shapes one link from such a pair, and NoteLinks joins them for a prompt. The
 * project name goes into paths in its sanitized form, while the link text starts from the name as
 * given.
 */
#include "bootstrap/note_links.hpp"

#include "vault/vault_names.hpp"

namespace zelvo::bootstrap {
namespace {

// "|" would start the alias, "[" and "]" end or open a link, a line break
// ends it; the folder-safe name (vault::SanitizePathSegment) keeps none of
// these in the path.
std::string LinkText(std::string_view title) {
  std::string text;
  for (char c : title) {
    // Brackets are dropped, while the other breaking characters are replaced so that words stay
    // apart: "A[1]|B" becomes "A1-B".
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

std::string WikiLink(std::string_view note_path, std::string_view title) {
  if (note_path.ends_with(".md")) note_path.remove_suffix(3);
  return "[[" + std::string(note_path) + "|" + LinkText(title) + "]]";
}

std::string ProjectNotePath(const BootstrapRequest& request) {
  // Uses the same sanitizing as ResolveBootstrapPhaseFiles, which keeps this note in the folder of
  // the phase documents.
  return "Knowledge/Projetos/" + vault::SanitizePathSegment(request.project_name) + "/README.md";
}

std::string ProjectLink(const BootstrapRequest& request) {
  return WikiLink(ProjectNotePath(request), request.project_name);
}

std::vector<LinkedNote> PhaseNotes(const std::vector<BootstrapPhase>& phases, const BootstrapRequest& request) {
  std::vector<LinkedNote> notes;
  for (const auto& phase : phases) {
    const std::vector<std::string> paths = ResolveBootstrapPhaseFiles(phase, request);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // Titles pair with paths by index; a path without a title shows itself as the link text.
      notes.push_back({paths[i], i < phase.default_titles.size() ? phase.default_titles[i] : paths[i]});
    }
  }
  return notes;
}

std::string NoteLinks(const std::vector<LinkedNote>& notes) {
  std::string text;
  for (const auto& note : notes) text += (text.empty() ? "" : ", ") + WikiLink(note.path, note.title);
  return text;
}

}  // namespace zelvo::bootstrap
