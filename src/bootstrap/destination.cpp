/*
 * Converts a bootstrap destination to its single written word and reads text back into one.
 * Parsing normalizes the text once, then tries the canonical words before the wider alias table,
 * so output has one spelling while input may have several.
 */
#include "bootstrap/destination.hpp"

#include "utils/ascii_case.hpp"
#include "utils/enum_texts.hpp"
#include "utils/quote.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

constexpr utils::EnumTexts kDestinationTexts{std::to_array<std::pair<BootstrapDestination, std::string_view>>({
    {BootstrapDestination::kVault, "vault"},
    {BootstrapDestination::kWorkspace, "workspace"},
})};

// Input spellings only; BootstrapDestinationText does not consult this table. " Vault-Local " is
// normalized to "vault-local", misses the canonical table and is found here.
constexpr utils::EnumTexts kDestinationAliases{std::to_array<std::pair<BootstrapDestination, std::string_view>>({
    {BootstrapDestination::kVault, ""},
    {BootstrapDestination::kVault, "local"},
    {BootstrapDestination::kVault, "vault local"},
    {BootstrapDestination::kVault, "vault-local"},
})};

}  // namespace

std::string_view BootstrapDestinationText(BootstrapDestination destination) {
  return kDestinationTexts.Text(destination);
}

Result<BootstrapDestination> ParseBootstrapDestination(std::string_view text) {
  const std::string canonical = utils::LowerASCII(utils::TrimSpace(text));
  if (auto destination = kDestinationTexts.Find(canonical)) return *destination;
  if (auto destination = kDestinationAliases.Find(canonical)) return *destination;
  // Quotes the text as received, not its trimmed and lowered form.
  return Fail(Errorf("destino inválido {}; use vault ou workspace", utils::QuoteEscaped(text)));
}

}  // namespace zelvo::bootstrap
