// The flags of `zelvo init`.
#pragma once

#include <string>

namespace zelvo::cmd {

struct InitOptions {
  std::string runtime = "both";  // --runtime, or its legacy alias --agent
  std::string supervisor = "Vael";
  std::string techlead = "Rade";
  std::string backend = "Vezezod";
  std::string frontend = "Reduz";
  std::string qa = "Vevava";
  std::string knowledge = "Zazed";
  std::string bootloader = "Sentinel";
  std::string vault;
  bool mcp_filesystem = true;
  bool mcp_memory = true;
  bool yes = false;
  bool force = false;
  bool safe = false;
  bool dry_run = false;
  bool skip_install = false;
  bool non_interactive = false;
  bool verbose = false;
  std::string resume;

  // No questions are asked with --yes or --non-interactive.
  bool Asks() const { return !non_interactive && !yes; }
};

}  // namespace zelvo::cmd
