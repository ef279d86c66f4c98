// The wiki links the bootstrap writes. Obsidian opens `[[X]]` only when one
// note in the whole vault is named X; every project has its own
// "Arquitetura", and its index notes are folders' README.md files. So each
// link names its note by the path in the target folder (without ".md"),
// with the note's title as the text shown: `[[Knowledge/Projetos/Loja/
// Domínios/README|Domínios]]`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bootstrap/phases.hpp"
#include "bootstrap/request.hpp"

namespace zelvo::bootstrap {

// A note a run is expected to leave in its target folder.
struct LinkedNote {
  std::string path;   // relative to the target folder, with ".md"
  std::string title;  // the text its links show
};

// `[[path|title]]`; the title loses what would end the link early.
std::string WikiLink(std::string_view note_path, std::string_view title);

// "Knowledge/Projetos/<folder>/README.md": the project's own note.
std::string ProjectNotePath(const BootstrapRequest& request);
std::string ProjectLink(const BootstrapRequest& request);

// The expected notes of the phases, in phase order.
std::vector<LinkedNote> PhaseNotes(const std::vector<BootstrapPhase>& phases, const BootstrapRequest& request);

// The links of the notes joined by ", ".
std::string NoteLinks(const std::vector<LinkedNote>& notes);

}  // namespace zelvo::bootstrap
