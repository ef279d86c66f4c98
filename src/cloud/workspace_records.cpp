/*
 * Converts a workspace, its members, invites, files and synchronisation log entries to and from
 * JSON. Each record has one table that pairs keys with members, and both its to_json and its
 * DecodeValue go through it, so a key renamed there changes reading and writing together. The
 * choice between Always and OmitEmpty decides whether an empty member still shows up in the
 * output.
 */
#include "cloud/workspace_records.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

// A workspace whose optional members are all empty is encoded with four keys: id, name, slug and
// ownerId.
constexpr auto kWorkspaceFields = std::tuple{
    Always("id", &Workspace::id),
    Always("name", &Workspace::name),
    Always("slug", &Workspace::slug),
    Always("ownerId", &Workspace::owner_id),
    OmitEmpty("role", &Workspace::role),
    OmitEmpty("localPath", &Workspace::local_path),
    OmitEmpty("membersCount", &Workspace::members_count),
    OmitEmpty("filesCount", &Workspace::files_count),
    OmitEmpty("syncStatus", &Workspace::sync_status),
    OmitEmpty("createdAt", &Workspace::created_at),
    OmitEmpty("updatedAt", &Workspace::updated_at),
};

// role is written even when empty here, but left out when empty in kWorkspaceFields, so a line
// copied between the two tables can change the output. name and email stand beside the nested
// user, and nothing here fills one from the other.
constexpr auto kMemberFields = std::tuple{
    Always("id", &WorkspaceMember::id),
    Always("workspaceId", &WorkspaceMember::workspace_id),
    Always("userId", &WorkspaceMember::user_id),
    Always("role", &WorkspaceMember::role),
    OmitEmpty("name", &WorkspaceMember::name),
    OmitEmpty("email", &WorkspaceMember::email),
    OmitEmpty("user", &WorkspaceMember::user),
    OmitEmpty("createdAt", &WorkspaceMember::created_at),
    OmitEmpty("updatedAt", &WorkspaceMember::updated_at),
};

// The token is part of the encoded record, so code that prints or stores an encoded invite prints
// or stores its token too.
constexpr auto kInviteFields = std::tuple{
    Always("id", &WorkspaceInvite::id),
    Always("workspaceId", &WorkspaceInvite::workspace_id),
    Always("email", &WorkspaceInvite::email),
    Always("role", &WorkspaceInvite::role),
    Always("token", &WorkspaceInvite::token),
    Always("status", &WorkspaceInvite::status),
    OmitEmpty("createdAt", &WorkspaceInvite::created_at),
    OmitEmpty("updatedAt", &WorkspaceInvite::updated_at),
};

// path is the one key that is sure to be written. id and workspaceId may be absent, unlike in the
// member, invite and log tables, so a reader of this JSON should identify a file by its path.
constexpr auto kWorkspaceFileFields = std::tuple{
    OmitEmpty("id", &WorkspaceFile::id),
    OmitEmpty("workspaceId", &WorkspaceFile::workspace_id),
    Always("path", &WorkspaceFile::path),
    OmitEmpty("currentHash", &WorkspaceFile::current_hash),
    OmitEmpty("currentRevision", &WorkspaceFile::current_revision),
    OmitEmpty("lastAuthorId", &WorkspaceFile::last_author_id),
    OmitEmpty("createdAt", &WorkspaceFile::created_at),
    OmitEmpty("updatedAt", &WorkspaceFile::updated_at),
};

// filesChanged is written even for a run that changed nothing. The three times are left out when
// empty, so an entry without a finish time has no finishedAt key.
constexpr auto kSyncLogFields = std::tuple{
    Always("id", &WorkspaceSyncLog::id),
    Always("workspaceId", &WorkspaceSyncLog::workspace_id),
    Always("userId", &WorkspaceSyncLog::user_id),
    Always("direction", &WorkspaceSyncLog::direction),
    Always("filesChanged", &WorkspaceSyncLog::files_changed),
    Always("status", &WorkspaceSyncLog::status),
    OmitEmpty("startedAt", &WorkspaceSyncLog::started_at),
    OmitEmpty("finishedAt", &WorkspaceSyncLog::finished_at),
    OmitEmpty("createdAt", &WorkspaceSyncLog::created_at),
};

}  // namespace

void to_json(utils::OrderedJson& json, const Workspace& r) { json = EncodeRecord(r, kWorkspaceFields); }
void to_json(utils::OrderedJson& json, const WorkspaceMember& r) { json = EncodeRecord(r, kMemberFields); }
void to_json(utils::OrderedJson& json, const WorkspaceInvite& r) { json = EncodeRecord(r, kInviteFields); }
void to_json(utils::OrderedJson& json, const WorkspaceFile& r) { json = EncodeRecord(r, kWorkspaceFileFields); }
void to_json(utils::OrderedJson& json, const WorkspaceSyncLog& r) { json = EncodeRecord(r, kSyncLogFields); }

// A table of another record would not fit the type of r and would not compile, but the name in
// quotes is unchecked text: correct it by hand when copying one of these decoders.
void DecodeValue(const utils::Json& value, Workspace& r) { DecodeRecord(value, "Workspace", r, kWorkspaceFields, kMaxShortText); }
void DecodeValue(const utils::Json& value, WorkspaceMember& r) {
  DecodeRecord(value, "WorkspaceMember", r, kMemberFields, kMaxShortText);
}
void DecodeValue(const utils::Json& value, WorkspaceInvite& r) {
  DecodeRecord(value, "WorkspaceInvite", r, kInviteFields, kMaxShortText);
}
void DecodeValue(const utils::Json& value, WorkspaceFile& r) { DecodeRecord(value, "WorkspaceFile", r, kWorkspaceFileFields, kMaxShortText); }
void DecodeValue(const utils::Json& value, WorkspaceSyncLog& r) {
  DecodeRecord(value, "WorkspaceSyncLog", r, kSyncLogFields, kMaxShortText);
}

}  // namespace zelvo::cloud
