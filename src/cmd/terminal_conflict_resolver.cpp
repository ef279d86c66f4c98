/*
 * Turns conflicts over existing files and folders into write strategies. Both kinds pass the same
 * stages: a fixed answer when nobody can be asked, then a remembered one, then a question whose
 * chosen option is mapped by its key. The two kinds remember separately, so an answer for all
 * files leaves folders open.
 */
#include "cmd/terminal_conflict_resolver.hpp"

#include <utility>

#include "ui/questions.hpp"
#include "utils/clean_path.hpp"

namespace zelvo::cmd {
namespace {

// The resolver's questions belong to the "write files" step of init.
constexpr int kStep = 7;
constexpr int kSteps = 8;

constexpr const char* kQuestion = "O que deseja fazer?";

// Each option needs its own three-character key at the front, because the answer is compared by
// that alone. The default below repeats one entry in full, so a new wording goes in both places.
const std::vector<std::string> kFileOptions = {
    "[S] Substituir", "[I] Ignorar", "[R] Renomear", "[A] Aplicar substituir para todos", "[N] Ignorar todos",
};
constexpr const char* kFileDefault = "[I] Ignorar";

const std::vector<std::string> kDirOptions = {
    "[M] Mesclar", "[I] Ignorar", "[R] Renomear", "[A] Aplicar mesclar para todos", "[N] Ignorar todos",
};
constexpr const char* kDirDefault = "[M] Mesclar";

// Answers are told apart by their "[X]" key, not by their wording.
std::string AnswerKey(const std::string& answer) { return answer.substr(0, 3); }

// Expects a cleaned path. ".." and "../notes" are outside, but "..notes/a.md" is inside, which is
// why the prefix test includes the slash.
bool IsOutside(const std::string& relative) {
  return relative == ".." || relative.starts_with("../") || relative.starts_with('/');
}

}  // namespace

TerminalConflictResolver::TerminalConflictResolver(bool interactive, std::string project_dir, ui::Session* screen)
    : interactive(interactive), project_dir(std::move(project_dir)), screen(screen) {}

// is_protected only adds a line to the question; the options and a remembered answer do not depend
// on it.
Result<write::WriteStrategy> TerminalConflictResolver::ResolveFile(const std::string& path, bool is_protected) {
  if (!interactive) return write::StrategyPreserve;
  if (!file_all.Empty()) return file_all;

  std::vector<std::string> details = {"Arquivo já existe:", "", DisplayPath(path)};
  if (is_protected) {
    details.insert(details.end(), {"", "Este arquivo está em uma área de conhecimento protegido."});
  }
  const std::string answer = ZELVO_TRY(AskSelect("Conflito de arquivo", kFileOptions, kFileDefault, details));

  const std::string key = AnswerKey(answer);
  if (key == "[S]") return write::StrategyReplace;
  if (key == "[R]") return write::StrategyRename;
  // The assignment stores the answer and returns it, so the next file conflict ends at the check
  // of file_all.
  if (key == "[A]") return file_all = write::StrategyReplace;
  if (key == "[N]") return file_all = write::StrategyPreserve;
  // "[I]" has no test of its own: it ends here with any unknown key, and the file is kept.
  return write::StrategyPreserve;
}

Result<write::WriteStrategy> TerminalConflictResolver::ResolveDir(const std::string& path, bool is_protected) {
  if (!interactive) return write::StrategyMerge;
  if (!dir_all.Empty()) return dir_all;

  std::vector<std::string> details = {"Pasta já existe:", "", DisplayPath(path)};
  if (is_protected) {
    details.insert(details.end(), {"", "Esta pasta está em uma área de conhecimento protegido."});
  }
  const std::string answer = ZELVO_TRY(AskSelect("Conflito de pasta", kDirOptions, kDirDefault, details));

  const std::string key = AnswerKey(answer);
  if (key == "[R]") return write::StrategyRename;
  if (key == "[A]") return dir_all = write::StrategyMerge;
  if (key == "[N]") return dir_all = write::StrategyPreserve;
  // Needs its own test, unlike in ResolveFile, because the fall-through for folders is to merge.
  if (key == "[I]") return write::StrategyPreserve;
  return write::StrategyMerge;
}

// Stores no answer, so each call asks again, even after a "replace for all".
Result<bool> TerminalConflictResolver::ConfirmProtected(const std::string& path) {
  if (!interactive) return false;
  const std::vector<std::string> details = {
      "ATENÇÃO",
      "",
      "Você está prestes a sobrescrever conhecimento existente.",
      "Essa ação pode causar perda de memória e documentação.",
      "",
      DisplayPath(path),
  };
  ui::SetStep(screen, kStep, kSteps, "Conhecimento protegido");
  return ui::AskConfirmWithDetails(screen, "Deseja continuar?", false, details);
}

Result<std::string> TerminalConflictResolver::AskSelect(const std::string& title, const std::vector<std::string>& options,
                                                const std::string& default_option,
                                                const std::vector<std::string>& details) {
  ui::SetStep(screen, kStep, kSteps, title);
  return ui::AskSelectWithDetails(screen, kQuestion, options, default_option, details);
}

// Relative to the project when the path lies inside it, as received otherwise.
// Absolute and relative paths are never compared with each other.
std::string TerminalConflictResolver::DisplayPath(const std::string& path) const {
  const bool absolute = path.starts_with('/');
  // One absolute and one relative path have no common base here, so the path is shown as received.
  if (absolute != project_dir.starts_with('/')) return path;
  // Anchoring relative paths at "/" lets one lexical rule serve both forms.
  const std::string base = utils::CleanPath(absolute ? project_dir : "/" + project_dir);
  const std::string target = utils::CleanPath(absolute ? path : "/" + path);
  // With project "app", "app/docs/a.md" becomes "/app/docs/a.md" against "/app" and is shown as
  // "docs/a.md". "lib/b.md" gives "../lib/b.md", which is outside, so the received form is shown.
  const std::string relative = utils::RelativePath(base, target);
  return IsOutside(relative) ? path : relative;
}

}  // namespace zelvo::cmd
