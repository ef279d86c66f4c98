/*
 * Converts the records of a pull or push to and from JSON, with one table per record that pairs
 * keys with members. The pull result, push input and push result hold vectors of the smaller
 * records, which have tables and conversions of their own. Where a record is both written and
 * read, the same table serves both ways, so a key changed there changes on both sides. The push
 * input and its files are only written and have no DecodeValue.
 */
#include "cloud/sync_records.hpp"

#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

// The file's text is marked AsContent, as in the push and conflict tables; path and hash are plain
// fields. A new member that carries file text belongs with the marked ones.
constexpr auto kPullFileFields = std::tuple{
    Always("path", &WorkspacePullFile::path),
    Always("content", &WorkspacePullFile::content).AsContent(),
    Always("hash", &WorkspacePullFile::hash),
    Always("revision", &WorkspacePullFile::revision),
    OmitEmpty("authorId", &WorkspacePullFile::author_id),
    OmitEmpty("updatedAt", &WorkspacePullFile::updated_at),
};

constexpr auto kPullResultFields = std::tuple{
    Always("status", &WorkspacePullResult::status),
    Always("workspaceRevision", &WorkspacePullResult::workspace_revision),
    Always("files", &WorkspacePullResult::files),
};

constexpr auto kPushFileFields = std::tuple{
    Always("path", &WorkspacePushFile::path),
    Always("hash", &WorkspacePushFile::hash),
    Always("content", &WorkspacePushFile::content).AsContent(),
};

// Both keys are written whatever their value: a push on base revision 7 without files still has
// baseRevision and files.
constexpr auto kPushInputFields = std::tuple{
    Always("baseRevision", &WorkspacePushInput::base_revision),
    Always("files", &WorkspacePushInput::files),
};

// Unlike a pulled file, this entry has no content: it gives the hash, revision and status of one
// path.
constexpr auto kPushResultFileFields = std::tuple{
    Always("path", &WorkspacePushResultFile::path),
    Always("hash", &WorkspacePushResultFile::hash),
    Always("revision", &WorkspacePushResultFile::revision),
    Always("status", &WorkspacePushResultFile::status),
};

// All five keys are written even when empty or zero, so a remoteRevision of 0 stays visible in the
// output.
constexpr auto kConflictFields = std::tuple{
    Always("path", &WorkspaceFileConflict::path),
    Always("localHash", &WorkspaceFileConflict::local_hash),
    Always("remoteHash", &WorkspaceFileConflict::remote_hash),
    Always("remoteRevision", &WorkspaceFileConflict::remote_revision),
    Always("content", &WorkspaceFileConflict::content).AsContent(),
};

// The counters are Always fields, so a count of 0 is written and not dropped. The elements of
// conflicts and files have different types and follow kConflictFields and kPushResultFileFields.
constexpr auto kPushResultFields = std::tuple{
    Always("status", &WorkspacePushResult::status),
    Always("workspaceRevision", &WorkspacePushResult::workspace_revision),
    Always("created", &WorkspacePushResult::created),
    Always("updated", &WorkspacePushResult::updated),
    Always("unchanged", &WorkspacePushResult::unchanged),
    Always("conflicts", &WorkspacePushResult::conflicts),
    Always("files", &WorkspacePushResult::files),
};

}  // namespace

// These overloads must stay in the namespace of the records: the JSON library finds to_json by
// argument-dependent lookup.
void to_json(utils::OrderedJson& json, const WorkspacePullFile& r) { json = EncodeRecord(r, kPullFileFields); }
void to_json(utils::OrderedJson& json, const WorkspacePullResult& r) { json = EncodeRecord(r, kPullResultFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushFile& r) { json = EncodeRecord(r, kPushFileFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushInput& r) { json = EncodeRecord(r, kPushInputFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushResultFile& r) {
  json = EncodeRecord(r, kPushResultFileFields);
}
void to_json(utils::OrderedJson& json, const WorkspaceFileConflict& r) { json = EncodeRecord(r, kConflictFields); }
void to_json(utils::OrderedJson& json, const WorkspacePushResult& r) { json = EncodeRecord(r, kPushResultFields); }

// The decoders here leave the last argument of DecodeRecord at its default, while those for
// sessions, users and workspaces pass kMaxShortText.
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
