/*
 * Holds the fixed table of roles and maps a role id to its field in the setup. The ids in the two
 * must agree: a role listed in the table without a branch in NameFor would get an empty name, and
 * ApplyNames would then erase its default name from the texts.
 */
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
  if (role_id == "supervisor") return setup.supervisor_name;
  if (role_id == "techlead") return setup.tech_lead_name;
  if (role_id == "backend") return setup.backend_name;
  if (role_id == "frontend") return setup.frontend_name;
  if (role_id == "qa") return setup.qa_name;
  if (role_id == "knowledge") return setup.knowledge_name;
  if (role_id == "bootloader") return setup.bootloader_name;
  return {};
}

}  // namespace zelvo::agents
