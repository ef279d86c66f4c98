/*
 * Checks the text side of a bootstrap: how a request's names, items and destination become folder
 * names, phases, links, prompts and formatted figures. One project name feeds most of it: its
 * folder form builds the paths under Knowledge, its slug names the memory notes, and a lightly
 * cleaned form labels the links. The enabled items choose the phases, whose notes in turn supply
 * the links that the prompts teach. Normalization turns the loosely typed request into canonical
 * values before a target folder is resolved. Only the normalization and target tests need a real
 * folder on disk.
 */
#include <gtest/gtest.h>

#include "bootstrap/note_links.hpp"
#include "bootstrap/phases.hpp"
#include "bootstrap/request.hpp"
#include "bootstrap/run.hpp"
#include "bootstrap/vault_documents.hpp"
#include "utils/clean_path.hpp"
#include "vault/vault_names.hpp"
#include "../support/scoped_env.hpp"

namespace zelvo::bootstrap {
namespace {

using Items = std::map<std::string, bool>;

// The folder form keeps case, accents and spaces, while the slug is lower case with a single
// hyphen for each run of other characters and none at the ends. In "Análise" the accented letter
// therefore becomes one hyphen, "an-lise". For folders some characters turn into a hyphen and
// others vanish: in a|b<c>"d" the bar is replaced but the angle brackets and quotes are dropped,
// giving "a-bcd". A name with nothing left falls back to "Projeto".
TEST(BootstrapNames, FolderNameAndSlug) {
  const struct {
    std::string name, folder, slug;
  } cases[] = {
      {"Loja: Web*", "Loja- Web-", "loja-web"},
      {"???", "Projeto", "projeto"},
      {" .config. ", "config", "config"},
      {"Análise Fiscal", "Análise Fiscal", "an-lise-fiscal"},
      {"a|b<c>\"d\"", "a-bcd", "a-b-c-d"},
      {"C# [API] ^2", "C- -API- -2", "c-api-2"},  // Obsidian cannot link through these
      {"", "Projeto", "projeto"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vault::SanitizePathSegment(c.name), c.folder) << c.name;
    EXPECT_EQ(vault::Slugify(c.name), c.slug) << c.name;
  }
}

// Phase one comes along as soon as one item is on, even a key no phase knows, such as "other".
// With each item off nothing is selected, so phase one does not run alone. Turning "knowledge" off
// does not remove it while another item is on.
TEST(BootstrapPhases, SelectionFollowsTheItems) {
  auto ids = [](const Items& items) {
    std::vector<std::string> out;
    for (const auto& phase : SelectedBootstrapPhases(items)) out.push_back(phase.id);
    return out;
  };
  EXPECT_EQ(ids({{"memory", true}}), (std::vector<std::string>{"phase-1", "phase-6"}));
  EXPECT_EQ(ids({{"other", true}}), (std::vector<std::string>{"phase-1"}));
  EXPECT_EQ(ids({{"architecture", false}, {"memory", false}}), std::vector<std::string>{});
  EXPECT_EQ(ids({{"knowledge", false}, {"architecture", true}}), (std::vector<std::string>{"phase-1", "phase-2"}));
  EXPECT_EQ(SelectedBootstrapPhases({{"architecture", true}, {"domains", true}, {"flows", true}, {"adrs", true},
                                     {"knowledge", true}, {"memory", true}})
                .size(),
            6u);
}

TEST(BootstrapPhases, LabelsAndExpectedFiles) {
  // Items that are off and keys without a label are both left out, so "flows" and "x" leave no
  // trace in the list.
  EXPECT_EQ(SelectedItemLabels({{"memory", true}, {"adrs", true}, {"flows", false}, {"x", true}}),
            (std::vector<std::string>{"ADRs", "Memory"}));
  BootstrapRequest request;
  request.project_name = "Análise";
  // Index 5 is the sixth phase, whose files are named by the project's slug: "Análise" gives
  // an-lise.md in two folders. The second phase below uses the folder form instead, so "Loja: Web"
  // gives "Loja- Web". Changing either form moves the files a phase is expected to write.
  EXPECT_EQ(ResolveBootstrapPhaseFiles(BootstrapPhases()[5], request),
            (std::vector<std::string>{"AI/Memory/learnings/domains/an-lise.md", "AI/Memory/learnings/flows/an-lise.md"}));
  request.project_name = "Loja: Web";
  EXPECT_EQ(ResolveBootstrapPhaseFiles(BootstrapPhases()[1], request),
            std::vector<std::string>{"Knowledge/Projetos/Loja- Web/Arquitetura.md"});
}

TEST(BootstrapPhases, PromptOfPhaseOneListsTheExpectedFilesOnly) {
  BootstrapRequest request;
  request.project_name = "Demo";
  request.project_path = "/p";
  request.runtime = config::Runtime::kCodex;
  ProjectInventory inventory;
  inventory.root = "/p";
  // The default time point and the fixed paths keep the prompt independent of the machine and the
  // day.
  auto first = RenderBootstrapPrompt(BootstrapPhases()[0], request, "/vault", inventory, {}, utils::TimePoint{});
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_NE(first->find("- `Knowledge/Projetos/Demo/Inventário Técnico.md`"), std::string::npos);
  EXPECT_NE(first->find("Runtime: Codex CLI"), std::string::npos);
  EXPECT_NE(first->find("Raiz: `/p`"), std::string::npos);
  auto second = RenderBootstrapPrompt(BootstrapPhases()[1], request, "/vault", inventory, {}, utils::TimePoint{});
  ASSERT_TRUE(second);
  // The second phase renders from the same inputs, so the missing heading comes from the phase and
  // not from the request.
  EXPECT_EQ(second->find("Arquivos esperados"), std::string::npos);
  EXPECT_EQ(second->find("Cloud Agents"), std::string::npos);
  EXPECT_TRUE(second->starts_with("# Zelvo Bootstrap — Fase 2 — Mapa de arquitetura"));
}

// Obsidian opens [[X]] only for a note name unique in the vault, and every
// project has its own "Arquitetura" and README notes: links name the path.
TEST(BootstrapLinks, LinksNameTheNotesByTheirPath) {
  BootstrapRequest request;
  request.project_name = "Loja Pedidos";
  EXPECT_EQ(ProjectNotePath(request), "Knowledge/Projetos/Loja Pedidos/README.md");
  // A link target is the note's path without ".md", and the part after the bar is the label a
  // reader sees.
  EXPECT_EQ(ProjectLink(request), "[[Knowledge/Projetos/Loja Pedidos/README|Loja Pedidos]]");
  request.project_name = "C# [Api] | Web";
  // Path and label are cleaned differently. The path uses the folder form, "C- -Api- - Web", while
  // the label keeps "#", drops the square brackets and turns the bar into a hyphen, because
  // brackets or a bar inside a label would break the link syntax.
  EXPECT_EQ(ProjectLink(request), "[[Knowledge/Projetos/C- -Api- - Web/README|C# Api - Web]]");
  // The closing brackets inside the label are removed and the line break becomes a space, which
  // keeps the link whole and on one line. The next check shows that a path without ".md" is taken
  // as it is.
  EXPECT_EQ(WikiLink("a/b.md", "x]]y\nz"), "[[a/b|xy z]]");
  EXPECT_EQ(WikiLink("a/b", "b"), "[[a/b|b]]");

  request.project_name = "Loja";
  // Passing the full phase list gives the notes in phase order, two each for the first and last
  // phases. Notes called README take their folder's title, such as "Domínios", since several of
  // them would otherwise share one label.
  const auto notes = PhaseNotes(BootstrapPhases(), request);
  std::vector<std::string> links;
  for (const auto& note : notes) links.push_back(WikiLink(note.path, note.title));
  EXPECT_EQ(links, (std::vector<std::string>{
                       "[[Knowledge/Projetos/Loja/Inventário Técnico|Inventário Técnico]]",
                       "[[Knowledge/Projetos/Loja/Referências de Arquivos|Referências de Arquivos]]",
                       "[[Knowledge/Projetos/Loja/Arquitetura|Arquitetura]]",
                       "[[Knowledge/Projetos/Loja/Domínios/README|Domínios]]",
                       "[[Knowledge/Projetos/Loja/Fluxos/README|Fluxos]]",
                       "[[Knowledge/Projetos/Loja/ADRs/README|ADRs]]",
                       "[[AI/Memory/learnings/domains/loja|Learnings — Domínios]]",
                       "[[AI/Memory/learnings/flows/loja|Learnings — Fluxos]]",
                   }));
  // Indexes 2 and 3 are the architecture and domains notes in the list above. Several links are
  // joined by a comma and a space, with nothing after the last.
  EXPECT_EQ(NoteLinks({notes[2], notes[3]}),
            "[[Knowledge/Projetos/Loja/Arquitetura|Arquitetura]], [[Knowledge/Projetos/Loja/Domínios/README|Domínios]]");
}

// The prompts teach the same links the notes use, for the phases that run,
// and the example blocks use the project's folder name.
TEST(BootstrapLinks, PromptsTeachPathLinks) {
  BootstrapRequest request;
  request.project_name = "Loja: Web";
  request.project_path = "/p";
  request.runtime = config::Runtime::kCodex;
  // With these two items on, phases one, two and six run. The link list must hold their notes and
  // none from domains, flows or ADRs.
  request.items = {{"architecture", true}, {"memory", true}};
  // The loop renders the unselected phases too: the links depend on the request's items, not on
  // the phase being rendered.
  for (const auto& phase : BootstrapPhases()) {
    auto prompt = RenderBootstrapPrompt(phase, request, "/vault", ProjectInventory{}, {}, utils::TimePoint{});
    ASSERT_TRUE(prompt) << phase.id;
    // The project's own note leads the list. The full stop after the last link is part of the
    // searched text, so an extra note at the end would fail the check.
    EXPECT_NE(prompt->find("[[Knowledge/Projetos/Loja- Web/README|Loja: Web]], "
                           "[[Knowledge/Projetos/Loja- Web/Inventário Técnico|Inventário Técnico]], "
                           "[[Knowledge/Projetos/Loja- Web/Referências de Arquivos|Referências de Arquivos]], "
                           "[[Knowledge/Projetos/Loja- Web/Arquitetura|Arquitetura]], "
                           "[[AI/Memory/learnings/domains/loja-web|Learnings — Domínios]], "
                           "[[AI/Memory/learnings/flows/loja-web|Learnings — Fluxos]]."),
              std::string::npos)
        << phase.id;
    EXPECT_EQ(prompt->find("[[Domínios]]"), std::string::npos) << phase.id;
    // The raw name may appear as a label but not in a path, because the folder on disk is "Loja-
    // Web" and a link with the colon would lead nowhere.
    EXPECT_EQ(prompt->find("Knowledge/Projetos/Loja: Web"), std::string::npos) << phase.id;
    EXPECT_NE(prompt->find("Projeto: [[Knowledge/Projetos/Loja- Web/README|Loja: Web]]\n..."), std::string::npos)
        << phase.id;
  }
}

TEST(BootstrapRequestNormalization, RuntimeDestinationAndItems) {
  testing::TempFolder project("bs-norm");
  BootstrapRequest request;
  request.project_path = project.path();
  // Blanks, case and the "-CLI" ending are all dropped, leaving the canonical "codex" in the text
  // field and the matching enum value beside it.
  request.runtime_asked = "  Codex-CLI ";
  // No destination is asked for here. The workspace id alone makes the destination "workspace",
  // and its trimmed form "w1" also serves as the workspace name.
  request.workspace_id = " w1 ";
  request.items = {{"memory", false}};
  auto normal = NormalizeBootstrapRequest(request);
  ASSERT_TRUE(normal) << normal.error().message();
  EXPECT_EQ(normal->runtime_asked, "codex");
  EXPECT_EQ(normal->runtime, config::Runtime::kCodex);
  EXPECT_EQ(normal->destination_asked, "workspace");
  EXPECT_EQ(normal->destination, BootstrapDestination::kWorkspace);
  EXPECT_EQ(normal->workspace_name, "w1");
  // Without a project name, the last part of the project path is used.
  EXPECT_EQ(normal->project_name, utils::BaseName(project.path()));
  // Items the request does not mention are added as on, while a given value stays: "memory"
  // remains false among the six. A caller must therefore set an item to false to leave it out.
  EXPECT_EQ(normal->items.size(), 6u);
  EXPECT_FALSE(normal->items.at("memory"));
  EXPECT_TRUE(normal->items.at("adrs"));
  // The request names no exclusions, so these seven are filled in by normalization.
  EXPECT_EQ(normal->exclusions.size(), 7u);

  // A missing runtime is an error, unlike a missing destination. "Workspace" is understood in any
  // case but fails for want of an id, and a blank project path has its own message, apart from
  // that of a folder that does not exist.
  const struct {
    std::string runtime, destination, project, error;
  } failures[] = {
      {"", "", project.path(), "runtime inválido \"\"; use Claude Code ou Codex CLI"},
      {"gpt", "", project.path(), "runtime inválido \"gpt\"; use Claude Code ou Codex CLI"},
      {"claude", "cloud", project.path(), "destino inválido \"cloud\"; use vault ou workspace"},
      {"claude", "Workspace", project.path(), "workspace_id obrigatório quando o destino é Workspace"},
      {"claude", "", project / "missing", "pasta do projeto inválida: " + project / "missing"},
      {"claude", "", "  ", "caminho é obrigatório"},
  };
  for (const auto& c : failures) {
    BootstrapRequest bad;
    bad.project_path = c.project;
    bad.runtime_asked = c.runtime;
    bad.destination_asked = c.destination;
    auto result = NormalizeBootstrapRequest(bad);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error().message(), c.error);
  }
  // The longer names are accepted on input but rewritten, so later code can compare the text
  // fields with "claude" and "vault" directly.
  BootstrapRequest vault;
  vault.project_path = project.path();
  vault.runtime_asked = "Claude Code";
  vault.destination_asked = " Vault-Local ";
  auto normal_vault = NormalizeBootstrapRequest(vault);
  ASSERT_TRUE(normal_vault) << normal_vault.error().message();
  EXPECT_EQ(normal_vault->destination_asked, "vault");
  EXPECT_EQ(normal_vault->destination, BootstrapDestination::kVault);
  EXPECT_EQ(normal_vault->runtime_asked, "claude");
  EXPECT_EQ(normal_vault->runtime, config::Runtime::kClaude);
}

TEST(BootstrapRequestNormalization, TargetFolder) {
  testing::TempFolder folder("bs-target");
  BootstrapRequest request;
  // The enum is set by hand, since this function reads the resolved destination and the request
  // here has not been normalized.
  request.destination = BootstrapDestination::kVault;
  EXPECT_EQ(*ResolveBootstrapTargetPath("/vault", request), "/vault");
  request.destination = BootstrapDestination::kWorkspace;
  EXPECT_EQ(ResolveBootstrapTargetPath("/vault", request).error().message(),
            "workspace_path obrigatório quando o destino é Workspace");
  // A workspace folder has to exist already; a path to nothing is refused with the path in the
  // message, and an empty one is refused earlier with a different text.
  request.workspace_path = folder / "none";
  EXPECT_EQ(ResolveBootstrapTargetPath("/vault", request).error().message(),
            "pasta local do Workspace não encontrada: " + folder / "none");
  request.workspace_path = folder.path();
  EXPECT_EQ(*ResolveBootstrapTargetPath("/vault", request), folder.path());
}

TEST(BootstrapFormats, BytesDurationsAndPercents) {
  EXPECT_EQ(HumanBytes(0), "0 B");
  EXPECT_EQ(HumanBytes(512), "512 B");
  EXPECT_EQ(HumanBytes(1536), "1.5 KiB");
  EXPECT_EQ(HumanBytes(1048576), "1.0 MiB");
  // The unit is chosen before rounding: 1048575 bytes are still under one MiB, and 1023.999 KiB
  // then rounds to 1024.0.
  EXPECT_EQ(HumanBytes(1048575), "1024.0 KiB");
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // Part seconds are cut off, not rounded, so 59.9 seconds do not show as a minute. The hours
  // field appears only from 3600 seconds on, grows past two digits instead of turning into days,
  // and a negative duration shows as zero.
  EXPECT_EQ(FormatDuration(milliseconds(59900)), "00:59");
  EXPECT_EQ(FormatDuration(seconds(425)), "07:05");
  EXPECT_EQ(FormatDuration(seconds(3600)), "01:00:00");
  EXPECT_EQ(FormatDuration(seconds(360000)), "100:00:00");
  EXPECT_EQ(FormatDuration(seconds(-5)), "00:00");
  std::vector<int> six;
  // The percentage is (index + done) / total, rounded to the nearest whole number: 1/6 gives 17
  // and 4/6 gives 67. The end of one phase equals the start of the next, so progress does not step
  // back between phases.
  for (int i = 0; i < 6; ++i) {
    six.push_back(ProgressPercent(i, 6, 0));
    six.push_back(ProgressPercent(i, 6, 1));
  }
  EXPECT_EQ(six, (std::vector<int>{0, 17, 17, 33, 33, 50, 50, 67, 67, 83, 83, 100}));
  EXPECT_EQ(ProgressPercent(0, 2, 1), 50);
  EXPECT_EQ(ProgressPercent(0, 1, 1), 100);
}

TEST(BootstrapDocuments, FallbackDocumentAndFileList) {
  // Text that already opens with a heading is kept, and gets neither the title nor the project
  // line; only the final line break is added. Blank text gets both plus a placeholder sentence,
  // and plain text gets both above it.
  EXPECT_EQ(EnsureMarkdownDocument("T", "# Arquitetura\nx", "[[P]]"), "# Arquitetura\nx\n");
  EXPECT_EQ(EnsureMarkdownDocument("T", "  ", "[[P]]"), "# T\n\nProjeto: [[P]]\n\nNão identificado na análise atual.\n");
  EXPECT_EQ(EnsureMarkdownDocument("T", "texto", "[[P]]"), "# T\n\nProjeto: [[P]]\n\ntexto\n");
  // An empty list still yields one bullet, so the section that holds it is not left blank.
  EXPECT_EQ(BootstrapFilesMarkdown({}), "- Não identificado na análise atual.\n");
  EXPECT_EQ(BootstrapFilesMarkdown({{"a.md", "created"}, {"b.md", "updated"}}), "- `a.md` (created)\n- `b.md` (updated)\n");
}

}  // namespace
}  // namespace zelvo::bootstrap
