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
    EXPECT_EQ(vault::sanitizePathSegment(c.name), c.folder) << c.name;
    EXPECT_EQ(vault::slugify(c.name), c.slug) << c.name;
  }
}

TEST(BootstrapPhases, SelectionFollowsTheItems) {
  auto ids = [](const Items& items) {
    std::vector<std::string> out;
    for (const auto& phase : selectedBootstrapPhases(items)) out.push_back(phase.ID);
    return out;
  };
  EXPECT_EQ(ids({{"memory", true}}), (std::vector<std::string>{"phase-1", "phase-6"}));
  EXPECT_EQ(ids({{"other", true}}), (std::vector<std::string>{"phase-1"}));
  EXPECT_EQ(ids({{"architecture", false}, {"memory", false}}), std::vector<std::string>{});
  EXPECT_EQ(ids({{"knowledge", false}, {"architecture", true}}), (std::vector<std::string>{"phase-1", "phase-2"}));
  EXPECT_EQ(selectedBootstrapPhases({{"architecture", true}, {"domains", true}, {"flows", true}, {"adrs", true},
                                     {"knowledge", true}, {"memory", true}})
                .size(),
            6u);
}

TEST(BootstrapPhases, LabelsAndExpectedFiles) {
  EXPECT_EQ(selectedItemLabels({{"memory", true}, {"adrs", true}, {"flows", false}, {"x", true}}),
            (std::vector<std::string>{"ADRs", "Memory"}));
  BootstrapRequest request;
  request.ProjectName = "Análise";
  EXPECT_EQ(resolveBootstrapPhaseFiles(bootstrapPhases()[5], request),
            (std::vector<std::string>{"AI/Memory/learnings/domains/an-lise.md", "AI/Memory/learnings/flows/an-lise.md"}));
  request.ProjectName = "Loja: Web";
  EXPECT_EQ(resolveBootstrapPhaseFiles(bootstrapPhases()[1], request),
            std::vector<std::string>{"Knowledge/Projetos/Loja- Web/Arquitetura.md"});
}

TEST(BootstrapPhases, PromptOfPhaseOneListsTheExpectedFilesOnly) {
  BootstrapRequest request;
  request.ProjectName = "Demo";
  request.ProjectPath = "/p";
  request.runtime = config::Runtime::kCodex;
  projectInventory inventory;
  inventory.Root = "/p";
  auto first = renderBootstrapPrompt(bootstrapPhases()[0], request, "/vault", inventory, {}, utils::TimePoint{});
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_NE(first->find("- `Knowledge/Projetos/Demo/Inventário Técnico.md`"), std::string::npos);
  EXPECT_NE(first->find("Runtime: Codex CLI"), std::string::npos);
  EXPECT_NE(first->find("Raiz: `/p`"), std::string::npos);
  auto second = renderBootstrapPrompt(bootstrapPhases()[1], request, "/vault", inventory, {}, utils::TimePoint{});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->find("Arquivos esperados"), std::string::npos);
  EXPECT_EQ(second->find("Cloud Agents"), std::string::npos);
  EXPECT_TRUE(second->starts_with("# Zelvo Bootstrap — Fase 2 — Mapa de arquitetura"));
}

// Obsidian opens [[X]] only for a note name unique in the vault, and every
// project has its own "Arquitetura" and README notes: links name the path.
TEST(BootstrapLinks, LinksNameTheNotesByTheirPath) {
  BootstrapRequest request;
  request.ProjectName = "Loja Pedidos";
  EXPECT_EQ(projectNotePath(request), "Knowledge/Projetos/Loja Pedidos/README.md");
  EXPECT_EQ(projectLink(request), "[[Knowledge/Projetos/Loja Pedidos/README|Loja Pedidos]]");
  request.ProjectName = "C# [Api] | Web";
  EXPECT_EQ(projectLink(request), "[[Knowledge/Projetos/C- -Api- - Web/README|C# Api - Web]]");
  EXPECT_EQ(wikiLink("a/b.md", "x]]y\nz"), "[[a/b|xy z]]");
  EXPECT_EQ(wikiLink("a/b", "b"), "[[a/b|b]]");

  request.ProjectName = "Loja";
  const auto notes = phaseNotes(bootstrapPhases(), request);
  std::vector<std::string> links;
  for (const auto& note : notes) links.push_back(wikiLink(note.Path, note.Title));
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
  EXPECT_EQ(noteLinks({notes[2], notes[3]}),
            "[[Knowledge/Projetos/Loja/Arquitetura|Arquitetura]], [[Knowledge/Projetos/Loja/Domínios/README|Domínios]]");
}

// The prompts teach the same links the notes use, for the phases that run,
// and the example blocks use the project's folder name.
TEST(BootstrapLinks, PromptsTeachPathLinks) {
  BootstrapRequest request;
  request.ProjectName = "Loja: Web";
  request.ProjectPath = "/p";
  request.runtime = config::Runtime::kCodex;
  request.Items = {{"architecture", true}, {"memory", true}};
  for (const auto& phase : bootstrapPhases()) {
    auto prompt = renderBootstrapPrompt(phase, request, "/vault", projectInventory{}, {}, utils::TimePoint{});
    ASSERT_TRUE(prompt) << phase.ID;
    EXPECT_NE(prompt->find("[[Knowledge/Projetos/Loja- Web/README|Loja: Web]], "
                           "[[Knowledge/Projetos/Loja- Web/Inventário Técnico|Inventário Técnico]], "
                           "[[Knowledge/Projetos/Loja- Web/Referências de Arquivos|Referências de Arquivos]], "
                           "[[Knowledge/Projetos/Loja- Web/Arquitetura|Arquitetura]], "
                           "[[AI/Memory/learnings/domains/loja-web|Learnings — Domínios]], "
                           "[[AI/Memory/learnings/flows/loja-web|Learnings — Fluxos]]."),
              std::string::npos)
        << phase.ID;
    EXPECT_EQ(prompt->find("[[Domínios]]"), std::string::npos) << phase.ID;
    EXPECT_EQ(prompt->find("Knowledge/Projetos/Loja: Web"), std::string::npos) << phase.ID;
    EXPECT_NE(prompt->find("Projeto: [[Knowledge/Projetos/Loja- Web/README|Loja: Web]]\n..."), std::string::npos)
        << phase.ID;
  }
}

TEST(BootstrapRequestNormalization, RuntimeDestinationAndItems) {
  testing::TempFolder project("bs-norm");
  BootstrapRequest request;
  request.ProjectPath = project.path();
  request.Runtime = "  Codex-CLI ";
  request.WorkspaceID = " w1 ";
  request.Items = {{"memory", false}};
  auto normal = normalizeBootstrapRequest(request);
  ASSERT_TRUE(normal) << normal.error().message();
  EXPECT_EQ(normal->Runtime, "codex");
  EXPECT_EQ(normal->runtime, config::Runtime::kCodex);
  EXPECT_EQ(normal->Destination, "workspace");
  EXPECT_EQ(normal->destination, BootstrapDestination::kWorkspace);
  EXPECT_EQ(normal->WorkspaceName, "w1");
  EXPECT_EQ(normal->ProjectName, utils::BaseName(project.path()));
  EXPECT_EQ(normal->Items.size(), 6u);
  EXPECT_FALSE(normal->Items.at("memory"));
  EXPECT_TRUE(normal->Items.at("adrs"));
  EXPECT_EQ(normal->Exclusions.size(), 7u);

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
    bad.ProjectPath = c.project;
    bad.Runtime = c.runtime;
    bad.Destination = c.destination;
    auto result = normalizeBootstrapRequest(bad);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error().message(), c.error);
  }
  BootstrapRequest vault;
  vault.ProjectPath = project.path();
  vault.Runtime = "Claude Code";
  vault.Destination = " Vault-Local ";
  auto normal_vault = normalizeBootstrapRequest(vault);
  ASSERT_TRUE(normal_vault) << normal_vault.error().message();
  EXPECT_EQ(normal_vault->Destination, "vault");
  EXPECT_EQ(normal_vault->destination, BootstrapDestination::kVault);
  EXPECT_EQ(normal_vault->Runtime, "claude");
  EXPECT_EQ(normal_vault->runtime, config::Runtime::kClaude);
}

TEST(BootstrapRequestNormalization, TargetFolder) {
  testing::TempFolder folder("bs-target");
  BootstrapRequest request;
  request.destination = BootstrapDestination::kVault;
  EXPECT_EQ(*resolveBootstrapTargetPath("/vault", request), "/vault");
  request.destination = BootstrapDestination::kWorkspace;
  EXPECT_EQ(resolveBootstrapTargetPath("/vault", request).error().message(),
            "workspace_path obrigatório quando o destino é Workspace");
  request.WorkspacePath = folder / "none";
  EXPECT_EQ(resolveBootstrapTargetPath("/vault", request).error().message(),
            "pasta local do Workspace não encontrada: " + folder / "none");
  request.WorkspacePath = folder.path();
  EXPECT_EQ(*resolveBootstrapTargetPath("/vault", request), folder.path());
}

TEST(BootstrapFormats, BytesDurationsAndPercents) {
  EXPECT_EQ(humanBytes(0), "0 B");
  EXPECT_EQ(humanBytes(512), "512 B");
  EXPECT_EQ(humanBytes(1536), "1.5 KiB");
  EXPECT_EQ(humanBytes(1048576), "1.0 MiB");
  EXPECT_EQ(humanBytes(1048575), "1024.0 KiB");
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  EXPECT_EQ(formatDuration(milliseconds(59900)), "00:59");
  EXPECT_EQ(formatDuration(seconds(425)), "07:05");
  EXPECT_EQ(formatDuration(seconds(3600)), "01:00:00");
  EXPECT_EQ(formatDuration(seconds(360000)), "100:00:00");
  EXPECT_EQ(formatDuration(seconds(-5)), "00:00");
  std::vector<int> six;
  for (int i = 0; i < 6; ++i) {
    six.push_back(progressPercent(i, 6, 0));
    six.push_back(progressPercent(i, 6, 1));
  }
  EXPECT_EQ(six, (std::vector<int>{0, 17, 17, 33, 33, 50, 50, 67, 67, 83, 83, 100}));
  EXPECT_EQ(progressPercent(0, 2, 1), 50);
  EXPECT_EQ(progressPercent(0, 1, 1), 100);
}

TEST(BootstrapDocuments, FallbackDocumentAndFileList) {
  EXPECT_EQ(ensureMarkdownDocument("T", "# Arquitetura\nx", "[[P]]"), "# Arquitetura\nx\n");
  EXPECT_EQ(ensureMarkdownDocument("T", "  ", "[[P]]"), "# T\n\nProjeto: [[P]]\n\nNão identificado na análise atual.\n");
  EXPECT_EQ(ensureMarkdownDocument("T", "texto", "[[P]]"), "# T\n\nProjeto: [[P]]\n\ntexto\n");
  EXPECT_EQ(bootstrapFilesMarkdown({}), "- Não identificado na análise atual.\n");
  EXPECT_EQ(bootstrapFilesMarkdown({{"a.md", "created"}, {"b.md", "updated"}}), "- `a.md` (created)\n- `b.md` (updated)\n");
}

}  // namespace
}  // namespace zelvo::bootstrap
