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

void AddHelpCommand(Command& root) {
  Command& help = root.Add("help", "Ajuda sobre qualquer comando",
                           "Mostra a ajuda de qualquer comando.\nUse zelvo help [caminho do comando] para ver os detalhes.");
  // Every word after "help" names the command to describe.
  help.App()->prefix_command();
  Command* self = &help;
  help.SetAction([&root, self]() -> Result<void> {
    const std::vector<std::string> words = self->App()->remaining();
    const Command* target = FindByWords(root, words);
    if (target == nullptr) {
      std::cout << "Unknown help topic [";
      for (std::size_t i = 0; i < words.size(); ++i) std::cout << (i ? " " : "") << words[i];
      std::cout << "]\n" << root.UsageText();
      return {};
    }
    std::cout << target->HelpText();
    return {};
  });
}

}  // namespace zelvo::cmd
