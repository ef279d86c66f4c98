// The inventory as the prompts, the README and the listeners see it.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "bootstrap/gap_phrases.hpp"
#include "bootstrap/scan.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {

void to_json(utils::OrderedJson& json, const BootstrapAnalysisItem& item) {
  json = utils::OrderedJson{{"name", item.name}, {"count", item.count}};
  if (!item.status.empty()) json["status"] = item.status;
}

// Divisor and exponent advance together, so the letter matches the division. For 5242880, n starts
// at 5120 and one turn brings it to 5, leaving divisor 1048576 and exponent 1: "5.0 MiB". The
// largest 64-bit size takes five turns and ends at "E", so the index stays inside the letters.
std::string HumanBytes(std::int64_t size) {
  if (size < 1024) return fmt::format("{} B", size);
  std::int64_t divisor = 1024;
  int exponent = 0;
  for (std::int64_t n = size / 1024; n >= 1024; n /= 1024) {
    divisor *= 1024;
    ++exponent;
  }
  return fmt::format("{:.1f} {}iB", static_cast<double>(size) / static_cast<double>(divisor), "KMGTPE"[exponent]);
}

// The test is on the joined text, so an empty list and a list of one blank entry both give the gap
// phrase. "Go" and "React" give "Go / React".
std::string StackText(const std::vector<std::string>& stack) {
  const std::string joined = fmt::format("{}", fmt::join(stack, " / "));
  return utils::IsBlank(joined) ? kGapPhrase : joined;
}

// The two main headings are written even when their lists are empty, and missing categories get
// the gap phrase; the section of skipped items appears only when there are some.
std::string InventoryMarkdown(const ProjectInventory& inv) {
  std::string text = fmt::format("Raiz: `{}`\nArquivos: {}\nPastas: {}\nTamanho aproximado: {}\nStack detectada: {}\n\n",
                                 inv.root, inv.file_count, inv.dir_count, HumanBytes(inv.size_bytes), StackText(inv.stack));
  text += "## Categorias detectadas\n";
  if (inv.categories.empty()) text += fmt::format("- {}\n", kGapPhrase);
  for (const auto& category : inv.categories) text += fmt::format("- {}: {} arquivo(s)\n", category.name, category.count);
  text += "\n## Referências de arquivos\n";
  for (const auto& file : inv.files) {
    if (file.category.empty()) {
      text += fmt::format("- `{}` ({})\n", file.path, HumanBytes(file.size));
    } else {
      text += fmt::format("- `{}` ({}, {})\n", file.path, HumanBytes(file.size), file.category);
    }
  }
  // Closes the file list with a notice, so that a reader of the prompt does not take a partial
  // list for the whole project.
  if (inv.truncated) text += "- Lista truncada para evitar prompt excessivo. Requer validação manual.\n";
  if (!inv.skipped.empty()) {
    text += "\n## Itens ignorados\n";
    for (const auto& skipped : inv.skipped) text += fmt::format("- `{}`\n", skipped);
  }
  return text;
}

void EmitInventoryEvents(events::Emitter& emitter, const ProjectInventory& inventory) {
  // At most the first eight categories become events, in inventory order. With twelve, the last
  // four appear only in the Markdown text.
  const std::size_t shown = std::min<std::size_t>(inventory.categories.size(), 8);
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& category = inventory.categories[i];
    emitter.Emit(events::Event{.kind = events::EventKind::kBootstrapAnalysisUpdate,
                               .step = "analysis",
                               .target = category.name,
                               .message = fmt::format("{} detectado: {}", category.name, category.count),
                               .status = events::EventStatus::kConfigured,
                               .level = events::EventLevel::kSuccess,
                               .data = events::EventData::Of(category)});
  }
}

}  // namespace zelvo::bootstrap
