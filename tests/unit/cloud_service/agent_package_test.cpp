/*
 * Publishes agent folders from disk into the store with PublishAgentFolder, then reads them back
 * through the service's catalogue as a signed-in user. The checksum links the two sides: the one
 * returned on publishing must match both the catalogue entry and one computed again from the
 * stored detail. Refused folders must leave the catalogue empty.
 */
#include "service_fixture.hpp"

#include "cloud_service/agent_package.hpp"
#include "../support/files.hpp"

namespace zelvo::cloud_service::testing {
namespace {

using zelvo::testing::WriteAll;

using AgentsTest = ServiceTest;
ZELVO_SERVICE_SUITE(AgentsTest);

// Writes a complete, publishable folder that the tests then spoil in one place. The .git entry is
// there to be left out of the package.
void WriteAgent(const std::string& folder, const std::string& slug) {
  WriteAll(folder + "/agent.json", Json{{"slug", slug}, {"name", "Arquiteto"}, {"role", "arquitetura"},
                                        {"description", "Desenha"}, {"version", "1.2.0"}, {"phase", "phase-2"}}.dump());
  WriteAll(folder + "/instructions.md", "Analise a arquitetura.\n");
  WriteAll(folder + "/global-instructions.md", "Seja breve.\n");
  WriteAll(folder + "/checklists/revisao.md", "- item\n");
  WriteAll(folder + "/.git/config", "oculto");
}

TEST_P(AgentsTest, APublishedFolderIsInTheCatalogueWithItsChecksum) {
  WriteAgent(folder_.Path() + "/arquiteto", "arquiteto");
  auto published = PublishAgentFolder(*store_, folder_.Path() + "/arquiteto", now_);
  ASSERT_TRUE(published) << published.error().message();
  EXPECT_EQ(published->checksum.substr(0, 7), "sha256:");
  // The prefix takes 7 characters and a SHA-256 in hex takes 64, which makes 71.
  EXPECT_EQ(published->checksum.size(), 71u);

  SignedIn ana = Register("ana");
  auto catalogue = service_->ListCloudAgents(ana.caller);
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->size(), 1u);
  EXPECT_EQ((*catalogue)[0].slug, "arquiteto");
  EXPECT_EQ((*catalogue)[0].checksum, published->checksum);
  EXPECT_EQ((*catalogue)[0].version, "1.2.0");

  auto detail = service_->GetCloudAgent(ana.caller, "arquiteto");
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->instructions, "Analise a arquitetura.\n");
  EXPECT_EQ(detail->global_instructions, "Seja breve.\n");
  // Five files were written, but only the checklist counts as a package file. The two instruction
  // files come back in fields of their own, agent.json supplies the metadata, and the hidden file
  // is dropped.
  ASSERT_EQ(detail->package_files.size(), 1u);
  EXPECT_EQ(detail->package_files[0].path, "checklists/revisao.md");
  EXPECT_EQ(AgentChecksum(*detail), published->checksum);
  // The client's decoder reads the detail as it is encoded.
  utils::OrderedJson encoded = *detail;
  cloud::CloudAgentDetail decoded;
  ASSERT_TRUE(cloud::DecodeAnswer(utils::DumpJSON(encoded), decoded));
  EXPECT_EQ(decoded.package_files.at(0).content, "- item\n");
  EXPECT_EQ(StatusOfResult(service_->GetCloudAgent(ana.caller, "nenhum")), 404);

  // Publishing again replaces the package; a changed file changes the checksum.
  WriteAll(folder_.Path() + "/arquiteto/checklists/revisao.md", "- outro item\n");
  auto again = PublishAgentFolder(*store_, folder_.Path() + "/arquiteto", now_);
  ASSERT_TRUE(again);
  EXPECT_NE(again->checksum, published->checksum);
  EXPECT_EQ(service_->ListCloudAgents(ana.caller)->size(), 1u);
}

TEST_P(AgentsTest, BadPackagesAreRefused) {
  std::string base = folder_.Path();
  WriteAgent(base + "/sem-instrucoes", "sem-instrucoes");
  std::filesystem::remove(base + "/sem-instrucoes/instructions.md");
  WriteAgent(base + "/slug-ruim", "Slug Ruim");
  WriteAgent(base + "/com-link", "com-link");
  std::filesystem::create_symlink("/etc/passwd", base + "/com-link/senhas.md");
  WriteAgent(base + "/binario", "binario");
  // The explicit length of 3 keeps the NUL byte and what follows it; built from the literal alone,
  // the string would end after the first letter.
  WriteAll(base + "/binario/x.bin", std::string("a\0b", 3));
  // The last name was never created, which covers a missing folder.
  for (const char* name : {"sem-instrucoes", "slug-ruim", "com-link", "binario", "nao-existe"}) {
    EXPECT_FALSE(PublishAgentFolder(*store_, base + "/" + name, now_)) << name;
  }
  SignedIn ana = Register("ana");
  // None of the refused folders may leave an entry behind, not even a partial one.
  EXPECT_TRUE(service_->ListCloudAgents(ana.caller)->empty());
}

}  // namespace
}  // namespace zelvo::cloud_service::testing
