#include "cloud/workspace_records.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

constexpr auto kWorkspaceFields = std::tuple{
    Always("id", &Workspace::ID),
    Always("name", &Workspace::Name),
    Always("slug", &Workspace::Slug),
    Always("ownerId", &Workspace::OwnerID),
    OmitEmpty("role", &Workspace::Role),
    OmitEmpty("localPath", &Workspace::LocalPath),
    OmitEmpty("membersCount", &Workspace::MembersCount),
    OmitEmpty("filesCount", &Workspace::FilesCount),
    OmitEmpty("syncStatus", &Workspace::SyncStatus),
    OmitEmpty("createdAt", &Workspace::CreatedAt),
    OmitEmpty("updatedAt", &Workspace::UpdatedAt),
};

constexpr auto kMemberFields = std::tuple{
    Always("id", &WorkspaceMember::ID),
    Always("workspaceId", &WorkspaceMember::WorkspaceID),
    Always("userId", &WorkspaceMember::UserID),
    Always("role", &WorkspaceMember::Role),
    OmitEmpty("name", &WorkspaceMember::Name),
    OmitEmpty("email", &WorkspaceMember::Email),
    OmitEmpty("user", &WorkspaceMember::User),
    OmitEmpty("createdAt", &WorkspaceMember::CreatedAt),
    OmitEmpty("updatedAt", &WorkspaceMember::UpdatedAt),
};

constexpr auto kInviteFields = std::tuple{
    Always("id", &WorkspaceInvite::ID),
    Always("workspaceId", &WorkspaceInvite::WorkspaceID),
    Always("email", &WorkspaceInvite::Email),
    Always("role", &WorkspaceInvite::Role),
    Always("token", &WorkspaceInvite::Token),
    Always("status", &WorkspaceInvite::Status),
    OmitEmpty("createdAt", &WorkspaceInvite::CreatedAt),
    OmitEmpty("updatedAt", &WorkspaceInvite::UpdatedAt),
};

constexpr auto kWorkspaceFileFields = std::tuple{
    OmitEmpty("id", &WorkspaceFile::ID),
    OmitEmpty("workspaceId", &WorkspaceFile::WorkspaceID),
    Always("path", &WorkspaceFile::Path),
    OmitEmpty("currentHash", &WorkspaceFile::CurrentHash),
    OmitEmpty("currentRevision", &WorkspaceFile::CurrentRevision),
    OmitEmpty("lastAuthorId", &WorkspaceFile::LastAuthorID),
    OmitEmpty("createdAt", &WorkspaceFile::CreatedAt),
    OmitEmpty("updatedAt", &WorkspaceFile::UpdatedAt),
};

constexpr auto kSyncLogFields = std::tuple{
    Always("id", &WorkspaceSyncLog::ID),
    Always("workspaceId", &WorkspaceSyncLog::WorkspaceID),
    Always("userId", &WorkspaceSyncLog::UserID),
    Always("direction", &WorkspaceSyncLog::Direction),
    Always("filesChanged", &WorkspaceSyncLog::FilesChanged),
    Always("status", &WorkspaceSyncLog::Status),
    OmitEmpty("startedAt", &WorkspaceSyncLog::StartedAt),
    OmitEmpty("finishedAt", &WorkspaceSyncLog::FinishedAt),
    OmitEmpty("createdAt", &WorkspaceSyncLog::CreatedAt),
};

}  // namespace

void to_json(utils::OrderedJson& json, const Workspace& r) { json = EncodeRecord(r, kWorkspaceFields); }
void to_json(utils::OrderedJson& json, const WorkspaceMember& r) { json = EncodeRecord(r, kMemberFields); }
void to_json(utils::OrderedJson& json, const WorkspaceInvite& r) { json = EncodeRecord(r, kInviteFields); }
void to_json(utils::OrderedJson& json, const WorkspaceFile& r) { json = EncodeRecord(r, kWorkspaceFileFields); }
void to_json(utils::OrderedJson& json, const WorkspaceSyncLog& r) { json = EncodeRecord(r, kSyncLogFields); }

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
