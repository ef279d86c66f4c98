// A thin layer over CLI11 that every command family uses: it keeps the help
// texts and flag descriptions the help, usage and completion output need,
// and binds each command to the action that runs after parsing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cmd/edges.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

// A command's run: what it reaches outside goes through the edges.
using Action = std::function<Result<void>(const Edges& edges)>;

struct FlagInfo {
  std::string name;       // long name without dashes
  char shorthand = 0;     // one-letter form, 0 when none
  std::string type;       // "" for booleans, else "string" or "int"
  std::string help;
  std::string default_text;  // shown as (default ...) when not empty
  bool hidden = false;
};

class Command {
 public:
  Command(CLI::App* app, Command* parent, std::string short_help, std::string long_help);

  // Adds a subcommand; without an action it only groups its subcommands.
  Command& Add(const std::string& name, std::string short_help, std::string long_help = {},
               Action action = nullptr);

  // Flags bound to variables that hold their defaults. Booleans accept
  // --name, --name=true and --name=false.
  void BoolFlag(const std::string& name, char shorthand, bool& target, std::string help);
  void StringFlag(const std::string& name, char shorthand, std::string& target, std::string help);
  // A text flag with a second, legacy name: both set the same value and the
  // one given last wins.
  void StringFlagWithAlias(const std::string& name, const std::string& alias, std::string& target,
                           std::string help, std::string alias_help);
  void IntFlag(const std::string& name, char shorthand, int& target, std::string help);
  // A text flag that may be given more than once; every value is kept.
  void StringsFlag(const std::string& name, std::vector<std::string>& target, std::string help);
  // A second long name for a boolean setting (hidden from help).
  void BoolAlias(const std::string& name, bool& target);

  // Lets the parser take -h/--help for this command. Listed in the flags
  // from the start, but given to the parser only for the commands a run
  // names: registering a flag is most of what a small command costs.
  void AcceptHelpFlag();

  // Hidden commands run but are left out of listings and completions.
  void Hide() { hidden_ = true; }
  void SetAction(Action action) { action_ = std::move(action); }

  const std::string& Name() const;
  std::string Path() const;  // "zelvo workspace sync"
  const std::string& ShortHelp() const { return short_help_; }
  const std::string& LongHelp() const { return long_help_; }
  bool Hidden() const { return hidden_; }
  bool Runnable() const { return static_cast<bool>(action_); }
  const Action& GetAction() const { return action_; }
  const std::vector<FlagInfo>& Flags() const { return flags_; }
  const std::vector<std::unique_ptr<Command>>& Children() const { return children_; }
  Command* Parent() const { return parent_; }
  CLI::App* App() const { return app_; }
  bool HelpRequested() const { return help_requested_; }

  // The chain of persistent flags from the root (only the root has them).
  std::vector<FlagInfo> InheritedFlags() const;

  std::string UsageText() const;  // "Usage:" block, flags, footer
  std::string HelpText() const;   // long (or short) help, then the usage

 private:
  std::string OptionNames(const std::string& name, char shorthand) const;

  CLI::App* app_;
  Command* parent_;
  std::string short_help_;
  std::string long_help_;
  Action action_;
  bool hidden_ = false;
  bool help_requested_ = false;
  std::vector<FlagInfo> flags_;
  std::vector<std::unique_ptr<Command>> children_;
};

// The flag every command accepts; the shell binds it and hands it to the
// commands that read it.
struct GlobalFlags {
  std::string config;
};


// The completion scripts for the tree below `root`.
std::string BashCompletion(const Command& root);
std::string ZshCompletion(const Command& root);
std::string FishCompletion(const Command& root);

}  // namespace zelvo::cmd
