#include "cloud/sync_records.hpp"

#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

constexpr auto kPullFileFields = std::tuple{
    Always("path", &WorkspacePullFile::Path),
    Always("content", &WorkspacePullFile::Content).AsContent(),
    Always("hash", &WorkspacePullFile::Hash),
    Always("revision", &WorkspacePullFile::Revision),
    OmitEmpty("authorId", &WorkspacePullFile::AuthorID),
    OmitEmpty("updatedAt", &WorkspacePullFile::UpdatedAt),
};

constexpr auto kPullResultFields = std::tuple{
    Always("status", &WorkspacePullResult::Status),
    Always("workspaceRevision", &WorkspacePullResult::WorkspaceRevision),
    Always("files", &WorkspacePullResult::Files),
};

constexpr auto kPushFileFields = std::tuple{
    Always("path", &WorkspacePushFile::Path),
    Always("hash", &WorkspacePushFile::Hash),
    Always("content", &WorkspacePushFile::Content).AsContent(),
};

constexpr auto kPushInputFields = std::tuple{
    Always("baseRevision", &WorkspacePushInput::BaseRevision),
    Always("files", &WorkspacePushInput::Files),
};

constexpr auto kPushResultFileFields = std::tuple{
    Always("path", &WorkspacePushResultFile::Path),
    Always("hash", &WorkspacePushResultFile::Hash),
    Always("revision", &WorkspacePushResultFile::Revision),
    Always("status", &WorkspacePushResultFile::Status),
};

constexpr auto kConflictFields = std::tuple{
    Always("path", &WorkspaceFileConflict::Path),
    Always("localHash", &WorkspaceFileConflict::LocalHash),
    Always("remoteHash", &WorkspaceFileConflict::RemoteHash),
    Always("remoteRevision", &WorkspaceFileConflict::RemoteRevision),
    Always("content", &WorkspaceFileConflict::Content).AsContent(),
};

constexpr auto kPushResultFields = std::tuple{
    Always("status", &WorkspacePushResult::Status),
    Always("workspaceRevision", &WorkspacePushResult::WorkspaceRevision),
    Always("created", &WorkspacePushResult::Created),
    Always("updated", &WorkspacePushResult::Updated),
    Always("unchanged", &WorkspacePushResult::Unchanged),
    Always("conflicts", &WorkspacePushResult::Conflicts),
    Always("files", &WorkspacePushResult::Files),
};

}  // namespace

void to_json(utils::OrderedJson& json, const WorkspacePullFile& r) { json = EncodeRecord(r, kPullFileFields); }
void to_json(utils::OrderedJson& json, const WorkspacePullResult& r) { json = EncodeRecord(r, kPullResultFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushFile& r) { json = EncodeRecord(r, kPushFileFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushInput& r) { json = EncodeRecord(r, kPushInputFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushResultFile& r) {
  json = EncodeRecord(r, kPushResultFileFields);
}
void to_json(utils::OrderedJson& json, const WorkspaceFileConflict& r) { json = EncodeRecord(r, kConflictFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushResult& r) { json = EncodeRecord(r, kPushResultFields); }

void DecodeValue(const utils::Json& value, WorkspacePullFile& r) {
  DecodeRecord(value, "WorkspacePullFile", r, kPullFileFields);
}
void DecodeValue(const utils::Json& value, WorkspacePullResult& r) {
  DecodeRecord(value, "WorkspacePullResult", r, kPullResultFields);
}
void DecodeValue(const utils::Json& value, WorkspacePushResultFile& r) {
  DecodeRecord(value, "WorkspacePushResultFile", r, kPushResultFileFields);
}
void DecodeValue(const utils::Json& value, WorkspaceFileConflict& r) {
  DecodeRecord(value, "WorkspaceFileConflict", r, kConflictFields);
}
void DecodeValue(const utils::Json& value, WorkspacePushResult& r) {
  DecodeRecord(value, "WorkspacePushResult", r, kPushResultFields);
}

}  // namespace zelvo::cloud
