// The inventory as the prompts, the README and the listeners see it.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "bootstrap/gap_phrases.hpp"
#include "bootstrap/scan.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {

void to_json(utils::OrderedJson& json, const BootstrapAnalysisItem& item) {
  json = utils::OrderedJson{{"name", item.Name}, {"count", item.Count}};
  if (!item.Status.empty()) json["status"] = item.Status;
}

std::string humanBytes(std::int64_t size) {
  if (size < 1024) return fmt::format("{} B", size);
  std::int64_t divisor = 1024;
  int exponent = 0;
  for (std::int64_t n = size / 1024; n >= 1024; n /= 1024) {
    divisor *= 1024;
    ++exponent;
  }
  return fmt::format("{:.1f} {}iB", static_cast<double>(size) / static_cast<double>(divisor), "KMGTPE"[exponent]);
}

std::string stackText(const std::vector<std::string>& stack) {
  const std::string joined = fmt::format("{}", fmt::join(stack, " / "));
  return utils::IsBlank(joined) ? kGapPhrase : joined;
}

std::string inventoryMarkdown(const projectInventory& inv) {
  std::string text = fmt::format("Raiz: `{}`\nArquivos: {}\nPastas: {}\nTamanho aproximado: {}\nStack detectada: {}\n\n",
                                 inv.Root, inv.FileCount, inv.DirCount, humanBytes(inv.SizeBytes), stackText(inv.Stack));
  text += "## Categorias detectadas\n";
  if (inv.Categories.empty()) text += fmt::format("- {}\n", kGapPhrase);
  for (const auto& category : inv.Categories) text += fmt::format("- {}: {} arquivo(s)\n", category.Name, category.Count);
  text += "\n## Referências de arquivos\n";
  for (const auto& file : inv.Files) {
    if (file.Category.empty()) {
      text += fmt::format("- `{}` ({})\n", file.Path, humanBytes(file.Size));
    } else {
      text += fmt::format("- `{}` ({}, {})\n", file.Path, humanBytes(file.Size), file.Category);
    }
  }
  if (inv.Truncated) text += "- Lista truncada para evitar prompt excessivo. Requer validação manual.\n";
  if (!inv.Skipped.empty()) {
    text += "\n## Itens ignorados\n";
    for (const auto& skipped : inv.Skipped) text += fmt::format("- `{}`\n", skipped);
  }
  return text;
}

void emitInventoryEvents(events::Emitter& emitter, const projectInventory& inventory) {
  const std::size_t shown = std::min<std::size_t>(inventory.Categories.size(), 8);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& category = inventory.Categories[i];
    emitter.Emit(events::Event{.kind = events::EventKind::kBootstrapAnalysisUpdate,
                               .step = "analysis",
                               .target = category.Name,
                               .message = fmt::format("{} detectado: {}", category.Name, category.Count),
                               .status = events::EventStatus::kConfigured,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::Of(category)});
  }
}

}  // namespace zelvo::bootstrap
