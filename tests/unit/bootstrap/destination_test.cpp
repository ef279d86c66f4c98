// The destination vocabulary: texts read back, the vault's other names are
// accepted, and anything else is refused quoting what was given.
#include "bootstrap/destination.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::bootstrap {
namespace {

TEST(BootstrapDestinationVocabulary, TextsReadBackAndOtherNamesAreAccepted) {
  EXPECT_EQ(BootstrapDestinationText(BootstrapDestination::kVault), "vault");
  EXPECT_EQ(BootstrapDestinationText(BootstrapDestination::kWorkspace), "workspace");
  // Blank text means the vault, so a destination may be left out. Surrounding blanks and letter
  // case don't matter, and "vault local" works with a space or a hyphen.
  const std::pair<std::string, BootstrapDestination> names[] = {
      {"vault", BootstrapDestination::kVault},
      {"", BootstrapDestination::kVault},
      {"  ", BootstrapDestination::kVault},
      {"Local", BootstrapDestination::kVault},
      {"VAULT LOCAL", BootstrapDestination::kVault},
      {" vault-local ", BootstrapDestination::kVault},
      {"workspace", BootstrapDestination::kWorkspace},
      {" Workspace\t", BootstrapDestination::kWorkspace},
  };
  for (const auto& [text, destination] : names) EXPECT_EQ(ParseBootstrapDestination(text), destination) << text;
}

TEST(BootstrapDestinationVocabulary, RefusesOtherTextQuotingIt) {
  // The whole text has to match: "workspaces" is refused despite its valid beginning,
  // "vault_local" because an underscore does not stand in for the hyphen, and " work space"
  // because only outer blanks are ignored.
  for (const std::string text : {"cloud", "nuvem", "workspaces", "vault_local", " work space"}) {
    auto parsed = ParseBootstrapDestination(text);
    ASSERT_FALSE(parsed) << text;
    // The quote holds the text as given, not a trimmed copy, so " work space" keeps its leading
    // blank.
    EXPECT_EQ(parsed.error().message(), "destino inválido \"" + text + "\"; use vault ou workspace");
  }
}

}  // namespace
}  // namespace zelvo::bootstrap
