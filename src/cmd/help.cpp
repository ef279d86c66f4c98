// `zelvo help [command...]`: the help of any command.
#include <iostream>

#include "cmd/families.hpp"

namespace zelvo::cmd {
namespace {

const Command* FindByWords(const Command& root, const std::vector<std::string>& words) {
  const Command* current = &root;
  for (const std::string& word : words) {
    const Command* next = nullptr;
    for (const auto& child : current->Children()) {
      if (child->Name() == word) next = child.get();
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return current;
}

}  // namespace

void PrintHelpFor(const Command& root, const std::vector<std::string>& words) {
  if (const Command* target = FindByWords(root, words)) {
    std::cout << target->HelpText();
    return;
  }
  std::cout << "Unknown help topic [";
  for (std::size_t i = 0; i < words.size(); ++i) std::cout << (i ? " " : "") << words[i];
  std::cout << "]\n" << root.UsageText();
}

void AddHelpCommand(Command& root) {
  // The words after "help" are read by Execute before parsing, since the
  // parser would take them for the commands they name.
  root.Add("help", "Ajuda sobre qualquer comando",
           "Mostra a ajuda de qualquer comando.\nUse zelvo help [caminho do comando] para ver os detalhes.",
           [&root](const Edges&) -> Result<void> {
             PrintHelpFor(root, {});
             return {};
           });
}

}  // namespace zelvo::cmd
