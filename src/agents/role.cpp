#include "agents/role.hpp"

namespace zelvo::agents {

const std::array<Role, 7>& Roles() {
  static const std::array<Role, 7> roles = {{
      {"supervisor", "supervisor.md", "Vael", "vael"},
      {"techlead", "techlead.md", "Rade", "rade"},
      {"backend", "backend.md", "Vezezod", "vezezod"},
      {"frontend", "frontend.md", "Reduz", "reduz"},
      {"qa", "qa.md", "Vevava", "vevava"},
      {"knowledge", "knowledge.md", "Zazed", "zazed"},
      {"bootloader", "bootloader.md", "Sentinel", "sentinel"},
  }};
  return roles;
}

std::string NameFor(const config::Setup& setup, std::string_view role_id) {
  if (role_id == "supervisor") return setup.SupervisorName;
  if (role_id == "techlead") return setup.TechLeadName;
  if (role_id == "backend") return setup.BackendName;
  if (role_id == "frontend") return setup.FrontendName;
  if (role_id == "qa") return setup.QAName;
  if (role_id == "knowledge") return setup.KnowledgeName;
  if (role_id == "bootloader") return setup.BootloaderName;
  return {};
}

}  // namespace zelvo::agents
