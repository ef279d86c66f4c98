/*
 * Converts roles to and from text. RoleName gives the names RoleFromName searches, so both
 * directions stay in step, while AssignableRole puts looser input and a narrower choice in front
 * of that search.
 */
#include "cloud_service/roles.hpp"

#include <cctype>

#include "utils/trim_space.hpp"

namespace zelvo::cloud_service {

std::string_view RoleName(Role role) {
  switch (role) {
    case Role::kOwner: return "owner";
    case Role::kAdmin: return "admin";
    case Role::kContributor: return "contributor";
    case Role::kViewer: return "viewer";
  }
  // Reached only by a value outside the enum, which then gets the name of the role with the fewest
  // rights.
  return "viewer";
}

std::string_view RoleLabel(Role role) {
  switch (role) {
    case Role::kOwner: return "proprietário";
    case Role::kAdmin: return "administrador";
    case Role::kContributor: return "colaborador";
    case Role::kViewer: return "leitor";
  }
  return "leitor";
}

std::optional<Role> RoleFromName(std::string_view name) {
  // A new role must be added here as well, or its name could be written but not read back.
  for (Role role : {Role::kOwner, Role::kAdmin, Role::kContributor, Role::kViewer}) {
    if (RoleName(role) == name) return role;
  }
  return std::nullopt;
}

std::optional<Role> AssignableRole(std::string_view name) {
  std::string lower(utils::TrimSpace(name));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "reader") return Role::kViewer;
  std::optional<Role> role = RoleFromName(lower);
  // The owner role gets the same answer as an unknown name; " Admin " is accepted as admin.
  if (role == Role::kOwner) return std::nullopt;
  return role;
}

}  // namespace zelvo::cloud_service
