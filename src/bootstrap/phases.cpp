/*
 * Holds the fixed table of analysis phases and derives from it what a run selects, announces, asks
 * for and expects back. Selection copies phases in table order, and the path patterns are filled
 * in per project when needed. RenderBootstrapPrompt brings the pieces together: it computes links,
 * expected files and labels from the request, renders the phase's template with them and appends
 * the cloud agents' text.
 */
#include "bootstrap/phases.hpp"

#include "bootstrap/note_links.hpp"
#include "cloud_agents/cloud_agents.hpp"
#include "templates/render.hpp"
#include "utils/time_format.hpp"
#include "vault/vault_names.hpp"

namespace zelvo::bootstrap {
namespace {

constexpr const char* kReadOnlyWarning =
    "Execute apenas comandos de leitura. Não altere arquivos do projeto analisado. Não leia arquivos fora da pasta "
    "selecionada.";

// The search resumes after the inserted text, so a replacement that contains `from` is not
// expanded again and cannot loop. `from` must not be empty: an empty pattern matches at every
// position and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void to_json(utils::OrderedJson& json, const BootstrapPhaseStatus& s) {
  json = utils::OrderedJson{{"id", s.id}, {"title", s.title}, {"description", s.description}, {"status", s.status}};
  if (!s.elapsed.empty()) json["elapsed"] = s.elapsed;
}

// Built on the first call and shared by reference afterwards. Within a phase, files and titles
// must keep the same order and length, because PhaseNotes pairs them by index. The item key must
// equal the key used in the request's items, or that phase cannot be switched on by its own
// choice.
const std::vector<BootstrapPhase>& BootstrapPhases() {
  static const std::vector<BootstrapPhase> phases{
      {"phase-1", 1, "Fase 1 — Inventário técnico", "Mapeando estrutura, dependências e tecnologias", "knowledge",
       "prompts/bootstrap/01-inventario-tecnico.md.tmpl",
       {"Knowledge/Projetos/{{project}}/Inventário Técnico.md",
        "Knowledge/Projetos/{{project}}/Referências de Arquivos.md"},
       true,
       {"Inventário Técnico", "Referências de Arquivos"}},
      {"phase-2", 2, "Fase 2 — Mapa de arquitetura", "Identificando camadas, módulos e relacionamentos", "architecture",
       "prompts/bootstrap/02-mapa-arquitetura.md.tmpl", {"Knowledge/Projetos/{{project}}/Arquitetura.md"}, false,
       {"Arquitetura"}},
      {"phase-3", 3, "Fase 3 — Domínios", "Extraindo domínios de negócio e responsabilidades", "domains",
       "prompts/bootstrap/03-dominios.md.tmpl", {"Knowledge/Projetos/{{project}}/Domínios/README.md"}, false,
       {"Domínios"}},
      {"phase-4", 4, "Fase 4 — Fluxos críticos", "Identificando fluxos principais e jornadas", "flows",
       "prompts/bootstrap/04-fluxos-criticos.md.tmpl", {"Knowledge/Projetos/{{project}}/Fluxos/README.md"}, false,
       {"Fluxos"}},
      {"phase-5", 5, "Fase 5 — ADRs", "Gerando decisões arquiteturais evidenciadas", "adrs",
       "prompts/bootstrap/05-adrs.md.tmpl", {"Knowledge/Projetos/{{project}}/ADRs/README.md"}, false, {"ADRs"}},
      {"phase-6", 6, "Fase 6 — Memory & Learnings", "Consolidando aprendizados e padrões", "memory",
       "prompts/bootstrap/06-memory-learnings.md.tmpl",
       {"AI/Memory/learnings/domains/{{slug}}.md", "AI/Memory/learnings/flows/{{slug}}.md"}, false,
       {"Learnings — Domínios", "Learnings — Fluxos"}},
  };
  return phases;
}

std::vector<BootstrapPhase> SelectedBootstrapPhases(const std::map<std::string, bool>& items) {
  bool any_selected = false;
  // Counts any true value, even under a key that no phase has, so such a key alone still starts
  // phase 1.
  for (const auto& [key, on] : items) any_selected = any_selected || on;
  std::vector<BootstrapPhase> selected;
  for (const auto& phase : BootstrapPhases()) {
    auto found = items.find(phase.item_key);
    // With only "flows" on, the result is phase-1 and phase-4; with only "knowledge" on, phase-1
    // alone; with every value false, nothing. A key absent from the map counts as off.
    if ((phase.always_run_base && any_selected) || (found != items.end() && found->second)) selected.push_back(phase);
  }
  return selected;
}

// The id and title travel twice, as the event's step and message and again inside the payload,
// which adds the description.
void EmitPhaseSeed(events::Emitter& emitter, const std::vector<BootstrapPhase>& phases) {
  for (const auto& phase : phases) {
    emitter.Emit(events::Event{
        .kind = events::EventKind::kBootstrapPhaseProgress,
        .step = phase.id,
        .message = phase.title,
        .status = events::EventStatus::kPending,
        .level = events::EventLevel::kInfo,
        .data = events::EventData::Of(BootstrapPhaseStatus{phase.id, phase.title, phase.description, "pending", ""})});
  }
}

std::vector<std::string> ResolveBootstrapPhaseFiles(const BootstrapPhase& phase, const BootstrapRequest& request) {
  std::vector<std::string> files;
  // Takes a copy of each pattern, because the replacements edit it in place and the phase table is
  // shared.
  for (std::string file : phase.default_files) {
    // Folders use the sanitized name and the memory files use the slug. With a sanitized name of
    // "Loja", "Knowledge/Projetos/{{project}}/Arquitetura.md" becomes
    // "Knowledge/Projetos/Loja/Arquitetura.md".
    ReplaceAll(file, "{{project}}", vault::SanitizePathSegment(request.project_name));
    ReplaceAll(file, "{{slug}}", vault::Slugify(request.project_name));
    files.push_back(std::move(file));
  }
  return files;
}

std::vector<std::string> SelectedItemLabels(const std::map<std::string, bool>& items) {
  static const std::map<std::string, std::string> kLabels{
      {"architecture", "Arquitetura"}, {"domains", "Domínios"}, {"flows", "Fluxos"},
      {"adrs", "ADRs"},                {"knowledge", "Knowledge"}, {"memory", "Memory"}};
  std::vector<std::string> labels;
  // Follows the map's key order, not the phase order: "flows" and "adrs" give "ADRs" before
  // "Fluxos", although flows is the earlier phase. A true key without a label is skipped silently.
  for (const auto& [key, on] : items) {
    auto label = kLabels.find(key);
    if (on && label != kLabels.end()) labels.push_back(label->second);
  }
  return labels;
}

Result<std::string> RenderBootstrapPrompt(const BootstrapPhase& phase, const BootstrapRequest& request,
                                          const std::string& vault_path, const ProjectInventory& inventory,
                                          const std::vector<cloud::CloudAgentDetail>& cloud_agents,
                                          utils::TimePoint generated_at) {
  // The links cover the notes of all selected phases, so a document can point to one that a later
  // phase writes, while ExpectedFiles lists this phase's files alone. These keys are the names the
  // templates refer to, so renaming one means changing the templates too.
  const utils::Json data{
      {"ProjectName", request.project_name},
      {"ProjectFolder", vault::SanitizePathSegment(request.project_name)},
      {"ProjectLink", ProjectLink(request)},
      {"DocumentLinks", NoteLinks(PhaseNotes(SelectedBootstrapPhases(request.items), request))},
      {"ProjectSlug", vault::Slugify(request.project_name)},
      {"ProjectPath", request.project_path},
      {"Runtime", config::RuntimeLabel(request.runtime)},
      {"VaultPath", vault_path},
      {"PhaseTitle", phase.title},
      {"PhaseNumber", phase.number},
      {"Inventory", InventoryMarkdown(inventory)},
      {"ExpectedFiles", ResolveBootstrapPhaseFiles(phase, request)},
      {"SelectedItems", SelectedItemLabels(request.items)},
      {"GeneratedAt", utils::FormatRFC3339(generated_at)},
      {"ReadOnlyWarning", kReadOnlyWarning},
  };
  // A template that fails to render ends the function here with its error, before any agent text
  // is added.
  std::string prompt = ZELVO_TRY(templates::RenderAny(phase.template_path, data));
  // The agents' text is joined after rendering, so it is not read as template syntax and the
  // templates need no slot for it.
  return prompt + cloud_agents::FormatBootstrapCloudAgents({phase.id, phase.number, phase.title},
                                                           config::RuntimeText(request.runtime), cloud_agents);
}

}  // namespace zelvo::bootstrap
