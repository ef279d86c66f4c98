// `zelvo completion bash|zsh|fish`: shell completion scripts generated from
// the command tree, so they always offer the commands and flags that exist.
#include <iostream>

#include <fmt/format.h>

#include "cmd/families.hpp"

namespace zelvo::cmd {
namespace {

// Walk descends through this list, so hiding a command also drops its whole subtree from the
// scripts.
std::vector<const Command*> VisibleChildren(const Command& command) {
  std::vector<const Command*> children;
  for (const auto& child : command.Children()) {
    if (!child->Hidden()) children.push_back(child.get());
  }
  return children;
}

// Every visible command, a parent before its children.
void Walk(const Command& command, std::vector<const Command*>& out) {
  out.push_back(&command);
  for (const Command* child : VisibleChildren(command)) Walk(*child, out);
}

// The command's own flags come first, then the root's; for the root the second list is empty, so
// nothing appears twice. A flag with a shorthand yields two words, such as "--yes" and "-y".
std::vector<std::string> FlagWords(const Command& command) {
  std::vector<std::string> words;
  auto add = [&words](const FlagInfo& flag) {
    if (flag.hidden) return;
    words.push_back("--" + flag.name);
    if (flag.shorthand) words.push_back(std::string("-") + flag.shorthand);
  };
  for (const auto& flag : command.Flags()) add(flag);
  for (const auto& flag : command.InheritedFlags()) add(flag);
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added and the text reopened: d'água becomes 'd'\''água'.
std::string ShellSingleQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The case patterns that extend the command path word by word.
std::string PathPatterns(const std::vector<const Command*>& all, const char* separator) {
  std::string out;
  for (const Command* command : all) {
    // The root is left out because the scripts start with command_path already set to it. The rest
    // are quoted, since paths contain spaces: "zelvo workspace"|"zelvo workspace sync".
    if (command->Parent() == nullptr) continue;
    out += fmt::format("{}\"{}\"", out.empty() ? "" : separator, command->Path());
  }
  return out;
}

std::string SubcommandNames(const Command& command) {
  std::vector<std::string> names;
  for (const Command* child : VisibleChildren(command)) names.push_back(child->Name());
  return Joined(names);
}

}  // namespace

// The script works in two steps. It first replays the words before the cursor, extending
// command_path when the longer path is a known command, so flags and their values are passed over:
// in "zelvo --config x workspace" just the last word matches. It then looks up that path to get
// the words to offer.
std::string BashCompletion(const Command& root) {
  std::vector<const Command*> all;
  Walk(root, all);
  std::string cases;
  for (const Command* command : all) {
    cases += fmt::format("    \"{}\") words=\"{} {}\" ;;\n", command->Path(), SubcommandNames(*command),
                         Joined(FlagWords(*command)));
  }
  // Doubled braces come out as single ones; the two bare pairs receive the path patterns and the
  // case lines, in that order. Every case line ends in a newline, so the closing esac starts its
  // own line. With no match, "-o default" falls back to the shell's usual filename completion.
  return fmt::format(R"(# bash completion for zelvo
_zelvo() {{
  local cur="${{COMP_WORDS[COMP_CWORD]}}" command_path="zelvo" words="" word i
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${{COMP_WORDS[i]}}"
    case "$command_path $word" in
      {}) command_path="$command_path $word" ;;
    esac
  done
  case "$command_path" in
{}  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}}
complete -o default -F _zelvo zelvo
)",
                     PathPatterns(all, "|"), cases);
}

// Follows the same replay as the bash script, but zsh counts words from 1 with the program's name
// first, so the loop starts at 2. Subcommands and flags are kept apart: flags are offered when the
// current word starts with a dash, subcommands with their descriptions otherwise.
std::string ZshCompletion(const Command& root) {
  std::vector<const Command*> all;
  Walk(root, all);
  std::string cases;
  for (const Command* command : all) {
    std::string described;
    for (const Command* child : VisibleChildren(*command)) {
      // _describe expects name:description, and quoting the pair as a whole keeps a help text with
      // spaces in one array element.
      described += " " + ShellSingleQuoted(child->Name() + ":" + child->ShortHelp());
    }
    cases += fmt::format("    (\"{}\") subcommands=({}); flags=({}) ;;\n", command->Path(), described,
                         Joined(FlagWords(*command)));
  }
  return fmt::format(R"(#compdef zelvo
# zsh completion for zelvo
_zelvo() {{
  local command_path="zelvo" word i
  local -a subcommands flags
  for ((i = 2; i < CURRENT; i++)); do
    word="${{words[i]}}"
    case "$command_path $word" in
      ({}) command_path="$command_path $word" ;;
    esac
  done
  case "$command_path" in
{}  esac
  if [[ "${{words[CURRENT]}}" == -* ]]; then
    compadd -- $flags
  else
    _describe 'command' subcommands
  fi
}}
compdef _zelvo zelvo
)",
                     PathPatterns(all, "|"), cases);
}

// Fish gets one complete line per subcommand and flag, guarded by a condition on the typed path,
// instead of a case table. The helper function those conditions call may come last in the script
// because they run at completion time.
std::string FishCompletion(const Command& root) {
  std::vector<const Command*> all;
  Walk(root, all);
  std::string out = "# fish completion for zelvo\ncomplete -c zelvo -f\n";
  for (const Command* command : all) {
    // The condition: the words typed so far name exactly this command.
    std::string condition = fmt::format("test (string join ' ' (__zelvo_command_path)) = {}",
                                        ShellSingleQuoted(command->Path()));
    for (const Command* child : VisibleChildren(*command)) {
      // The condition already holds a quoted path and is quoted again here, as -n takes it as a
      // single argument.
      out += fmt::format("complete -c zelvo -n {} -a {} -d {}\n", ShellSingleQuoted(condition),
                         child->Name(), ShellSingleQuoted(child->ShortHelp()));
    }
    for (const auto& flag : command->Flags()) {
      if (flag.hidden) continue;
      // A non-empty type means the flag takes a value, which -r tells fish; booleans have an empty
      // type.
      out += fmt::format("complete -c zelvo -n {} -l {}{}{} -d {}\n", ShellSingleQuoted(condition), flag.name,
                         flag.shorthand ? fmt::format(" -s {}", flag.shorthand) : "",
                         flag.type.empty() ? "" : " -r", ShellSingleQuoted(flag.help));
    }
  }
  // Quoted one by one, so a path with spaces stays a single element of the known list that the
  // helper searches.
  std::vector<std::string> paths;
  for (const Command* command : all) paths.push_back(ShellSingleQuoted(command->Path()));
  // The command loop does not consult InheritedFlags, so --config gets one line without a
  // condition and is offered everywhere. The helper prints the matched path one word per line, and
  // the string join in the conditions puts it back together for the comparison.
  out += fmt::format(R"(complete -c zelvo -l config -r -d {}
function __zelvo_command_path
    set -l known {}
    set -l current zelvo
    for word in (commandline -opc)[2..-1]
        if contains -- "$current $word" $known
            set current "$current $word"
        end
    end
    string split ' ' -- $current
end
)",
                     ShellSingleQuoted("arquivo de configuração (padrão: .zelvo/config.json)"), Joined(paths));
  return out;
}

void AddCompletionCommand(Command& root) {
  Command& completion = root.Add("completion", "Gera o script de autocompletar para o shell indicado",
                                 "Gera o script de autocompletar do zelvo para bash, zsh ou fish.");
  // The actions walk the tree when they run, not here, so commands added to the root afterwards
  // still reach the scripts. They hold a plain pointer, so the root must stay at this address for
  // as long as they can run.
  const Command* tree = &root;
  completion.Add("bash", "Gera o script de autocompletar para bash",
                 "Gera o script de autocompletar para bash.\n\nPara carregar na sessão atual:\n"
                 "  source <(zelvo completion bash)",
                 [tree](const Edges& edges) -> Result<void> {
                   edges.out << BashCompletion(*tree);
                   return {};
                 });
  completion.Add("zsh", "Gera o script de autocompletar para zsh",
                 "Gera o script de autocompletar para zsh.\n\nPara carregar em cada sessão:\n"
                 "  zelvo completion zsh > \"${fpath[1]}/_zelvo\"",
                 [tree](const Edges& edges) -> Result<void> {
                   edges.out << ZshCompletion(*tree);
                   return {};
                 });
  completion.Add("fish", "Gera o script de autocompletar para fish",
                 "Gera o script de autocompletar para fish.\n\nPara carregar em cada sessão:\n"
                 "  zelvo completion fish > ~/.config/fish/completions/zelvo.fish",
                 [tree](const Edges& edges) -> Result<void> {
                   edges.out << FishCompletion(*tree);
                   return {};
                 });
}

}  // namespace zelvo::cmd
