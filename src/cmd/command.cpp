/*
 * Records a flag in two places: with CLI11, which parses it into the bound variable, and as a
 * FlagInfo, from which help is laid out. A change to one record needs the matching change to the
 * other. Commands form a tree in which a parent owns its children, and the parent pointers yield
 * the full path and the root's flags. Default texts are read from the bound variables at
 * registration, so those must already hold their defaults, and they must stay alive until parsing
 * is done.
 */
#include "cmd/command.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zelvo::cmd {
namespace {

constexpr std::size_t kMinNamePadding = 11;

std::string FlagColumn(const FlagInfo& flag) {
  // Six spaces stand in for "  -y, " when there is no shorthand, so the long names line up.
  std::string column = flag.shorthand ? fmt::format("  -{}, --{}", flag.shorthand, flag.name)
                                      : fmt::format("      --{}", flag.name);
  if (!flag.type.empty()) column += " " + flag.type;
  return column;
}

// The flag table in the usual layout: names, type, then the aligned help.
std::string FlagTable(std::vector<FlagInfo> flags) {
  // The list was taken by value, so filtering and sorting leave the command's own flags in
  // registration order.
  flags.erase(std::remove_if(flags.begin(), flags.end(), [](const FlagInfo& f) { return f.hidden; }), flags.end());
  std::sort(flags.begin(), flags.end(), [](const FlagInfo& a, const FlagInfo& b) { return a.name < b.name; });
  std::size_t width = 0;
  for (const auto& flag : flags) width = std::max(width, FlagColumn(flag).size());
  std::string out;
  for (const auto& flag : flags) {
    std::string column = FlagColumn(flag);
    std::string help = flag.help;
    if (!flag.default_text.empty()) help += " (default " + flag.default_text + ")";
    // Columns "  -h, --help" (12 bytes) and "      --vault string" (20) give a width of 20, so the
    // first gets 20 - 12 + 3 = 11 spaces and the second gets 3.
    out += column + std::string(width - column.size() + 3, ' ') + help + "\n";
  }
  return out;
}

}  // namespace

Command::Command(CLI::App* app, Command* parent, std::string short_help, std::string long_help)
    : app_(app), parent_(parent), short_help_(std::move(short_help)), long_help_(std::move(long_help)) {
  // Called without arguments this removes CLI11's built-in help flag, which leaves -h free for
  // AcceptHelpFlag.
  app_->set_help_flag();
  // Unknown arguments are kept as leftovers instead of failing the parse.
  app_->allow_extras();
  // Lets a flag the subcommand does not know be matched by its parent, so the root's flags also
  // work after a subcommand's name.
  app_->fallthrough();
  flags_.push_back({"help", 'h', "", "ajuda para " + Name(), "", false});
}

// A plain flag just sets help_requested_, whereas CLI11's own help flag would end the parse with
// an exception.
void Command::AcceptHelpFlag() { app_->add_flag("-h,--help", help_requested_); }

Command& Command::Add(const std::string& name, std::string short_help, std::string long_help, Action action) {
  CLI::App* sub = app_->add_subcommand(name, short_help);
  auto child = std::make_unique<Command>(sub, this, std::move(short_help), std::move(long_help));
  child->action_ = std::move(action);
  // Held by unique_ptr, a child keeps its address when the vector grows, so returned references
  // and the parent_ pointers stay valid.
  children_.push_back(std::move(child));
  return *children_.back();
}

std::string Command::OptionNames(const std::string& name, char shorthand) const {
  // CLI11 reads a comma-separated list of names, such as "-y,--yes".
  return shorthand ? fmt::format("-{},--{}", shorthand, name) : "--" + name;
}

void Command::BoolFlag(const std::string& name, char shorthand, bool& target, std::string help) {
  app_->add_flag(OptionNames(name, shorthand), target);
  flags_.push_back({name, shorthand, "", std::move(help), target ? "true" : "", false});
}

void Command::BoolAlias(const std::string& name, bool& target) {
  app_->add_flag("--" + name, target);
  flags_.push_back({name, 0, "", "", "", true});
}

void Command::StringFlag(const std::string& name, char shorthand, std::string& target, std::string help) {
  // Without TakeLast, CLI11 rejects a single-value option that is given twice.
  app_->add_option(OptionNames(name, shorthand), target)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  flags_.push_back({name, shorthand, "string", std::move(help), target.empty() ? "" : "\"" + target + "\"", false});
}

void Command::StringFlagWithAlias(const std::string& name, const std::string& alias, std::string& target,
                                  std::string help, std::string alias_help) {
  std::string default_text = target.empty() ? "" : "\"" + target + "\"";
  // Both names belong to one CLI11 option, so the last value wins across them, while help lists
  // them as two rows.
  app_->add_option("--" + name + ",--" + alias, target)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  flags_.push_back({name, 0, "string", std::move(help), default_text, false});
  flags_.push_back({alias, 0, "string", std::move(alias_help), default_text, false});
}

void Command::StringsFlag(const std::string& name, std::vector<std::string>& target, std::string help) {
  // Takes one value per occurrence; a vector option would otherwise also swallow the words that
  // follow it.
  app_->add_option("--" + name, target)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->expected(1)->allow_extra_args(false);
  flags_.push_back({name, 0, "stringArray", std::move(help), "", false});
}

void Command::IntFlag(const std::string& name, char shorthand, int& target, std::string help) {
  app_->add_option(OptionNames(name, shorthand), target)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // A default of 0 is treated as no default and is not shown.
  flags_.push_back({name, shorthand, "int", std::move(help), target == 0 ? "" : std::to_string(target), false});
}

const std::string& Command::Name() const { return app_->get_name(); }

std::string Command::Path() const { return parent_ ? parent_->Path() + " " + Name() : Name(); }

std::vector<FlagInfo> Command::InheritedFlags() const {
  std::vector<FlagInfo> inherited;
  for (const Command* up = parent_; up != nullptr; up = up->parent_) {
    if (up->parent_ != nullptr) continue;  // only the root's flags are persistent
    for (const auto& flag : up->flags_) {
      // Skipped because a command already lists its own help flag.
      if (flag.name != "help") inherited.push_back(flag);
    }
  }
  return inherited;
}

std::string Command::UsageText() const {
  std::vector<const Command*> visible;
  for (const auto& child : children_) {
    if (!child->hidden_) visible.push_back(child.get());
  }
  std::sort(visible.begin(), visible.end(), [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  std::string out = "Usage:\n";
  if (Runnable()) out += "  " + Path() + " [flags]\n";
  if (!visible.empty()) out += "  " + Path() + " [command]\n";
  if (!visible.empty()) {
    std::size_t padding = kMinNamePadding;
    // The column is at least 11 wide: if "mcp-cloud" (9) is the longest name, it is followed by 11
    // - 9 + 1 = 3 spaces.
    for (const auto* child : visible) padding = std::max(padding, child->Name().size());
    out += "\nAvailable Commands:\n";
    for (const auto* child : visible) {
      out += "  " + child->Name() + std::string(padding - child->Name().size() + 1, ' ') + child->short_help_ + "\n";
    }
  }
  out += "\nFlags:\n" + FlagTable(flags_);
  if (auto inherited = InheritedFlags(); !inherited.empty()) out += "\nGlobal Flags:\n" + FlagTable(inherited);
  if (!visible.empty()) {
    out += fmt::format("\nUse \"{} [command] --help\" for more information about a command.\n", Path());
  }
  return out;
}

std::string Command::HelpText() const {
  const std::string& text = long_help_.empty() ? short_help_ : long_help_;
  std::string out;
  if (!text.empty()) out = text + "\n\n";
  return out + UsageText();
}

}  // namespace zelvo::cmd
