// A member's role in a workspace and what it allows.
//
//   role         read (list, files, members, logs, pull)  push  invite, change roles, remove members  delete workspace
//   owner        yes                                      yes   yes                                   yes
//   admin        yes                                      yes   yes (never the owner)                 no
//   contributor  yes                                      yes   no                                    no
//   viewer       yes                                      no    no                                    no
//
// The owner is the member who created the workspace; there is exactly one,
// and the role cannot be given, changed or removed. Every member may leave
// (remove their own membership), the owner excepted. An invite names admin,
// contributor or viewer ("reader", the word the zelvo command proposes, is
// taken as viewer).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::cloud_service {

enum class Role { kViewer, kContributor, kAdmin, kOwner };

std::string_view RoleName(Role role);
// The role stored under `name`; nullopt for anything else.
std::optional<Role> RoleFromName(std::string_view name);
// A role a person may be invited with or given: admin, contributor, viewer
// (and "reader"), compared without case and surrounding blanks.
std::optional<Role> AssignableRole(std::string_view name);
// "leitor", "colaborador", ... for messages.
std::string_view RoleLabel(Role role);

inline bool CanPush(Role role) { return role != Role::kViewer; }
inline bool CanManageMembers(Role role) { return role == Role::kOwner || role == Role::kAdmin; }
inline bool CanDeleteWorkspace(Role role) { return role == Role::kOwner; }

}  // namespace zelvo::cloud_service
