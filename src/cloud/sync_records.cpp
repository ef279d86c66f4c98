#include "cloud/sync_records.hpp"

#include "cloud/json_decode.hpp"
#include "cloud/record_writer.hpp"

namespace zelvo::cloud {
namespace {

template <class T>
utils::OrderedJson List(const std::vector<T>& items) {
  utils::OrderedJson list = utils::OrderedJson::array();
  for (const auto& item : items) list.push_back(item);
  return list;
}

}  // namespace

void to_json(utils::OrderedJson& json, const WorkspacePullFile& r) {
  json = RecordWriter()
             .Always("path", r.Path)
             .Always("content", r.Content)
             .Always("hash", r.Hash)
             .Always("revision", r.Revision)
             .Optional("authorId", r.AuthorID)
             .Optional("updatedAt", r.UpdatedAt)
             .Done();
}

void to_json(utils::OrderedJson& json, const WorkspacePullResult& r) {
  json = RecordWriter()
             .Always("status", r.Status)
             .Always("workspaceRevision", r.WorkspaceRevision)
             .Always("files", List(r.Files))
             .Done();
}

void to_json(utils::OrderedJson& json, const WorkspacePushFile& r) {
  json = utils::OrderedJson{{"path", r.Path}, {"hash", r.Hash}, {"content", r.Content}};
}

void to_json(utils::OrderedJson& json, const WorkspacePushInput& r) {
  json = RecordWriter().Always("baseRevision", r.BaseRevision).Always("files", List(r.Files)).Done();
}

void to_json(utils::OrderedJson& json, const WorkspacePushResultFile& r) {
  json = utils::OrderedJson{{"path", r.Path}, {"hash", r.Hash}, {"revision", r.Revision}, {"status", r.Status}};
}

void to_json(utils::OrderedJson& json, const WorkspaceFileConflict& r) {
  json = utils::OrderedJson{{"path", r.Path},
                            {"localHash", r.LocalHash},
                            {"remoteHash", r.RemoteHash},
                            {"remoteRevision", r.RemoteRevision},
                            {"content", r.Content}};
}

void to_json(utils::OrderedJson& json, const WorkspacePushResult& r) {
  json = RecordWriter()
             .Always("status", r.Status)
             .Always("workspaceRevision", r.WorkspaceRevision)
             .Always("created", r.Created)
             .Always("updated", r.Updated)
             .Always("unchanged", r.Unchanged)
             .Always("conflicts", List(r.Conflicts))
             .Always("files", List(r.Files))
             .Done();
}

void DecodeValue(const utils::Json& value, WorkspacePullFile& r) {
  FieldReader reader(value, "WorkspacePullFile");
  reader.Text("path", r.Path);
  reader.Text("content", r.Content);
  reader.Text("hash", r.Hash);
  reader.Integer("revision", r.Revision);
  reader.Text("authorId", r.AuthorID);
  reader.Text("updatedAt", r.UpdatedAt);
}

void DecodeValue(const utils::Json& value, WorkspacePullResult& r) {
  FieldReader reader(value, "WorkspacePullResult");
  reader.Text("status", r.Status);
  reader.Integer("workspaceRevision", r.WorkspaceRevision);
  reader.List("files", r.Files);
}

void DecodeValue(const utils::Json& value, WorkspacePushResultFile& r) {
  FieldReader reader(value, "WorkspacePushResultFile");
  reader.Text("path", r.Path);
  reader.Text("hash", r.Hash);
  reader.Integer("revision", r.Revision);
  reader.Text("status", r.Status);
}

void DecodeValue(const utils::Json& value, WorkspaceFileConflict& r) {
  FieldReader reader(value, "WorkspaceFileConflict");
  reader.Text("path", r.Path);
  reader.Text("localHash", r.LocalHash);
  reader.Text("remoteHash", r.RemoteHash);
  reader.Integer("remoteRevision", r.RemoteRevision);
  reader.Text("content", r.Content);
}

void DecodeValue(const utils::Json& value, WorkspacePushResult& r) {
  FieldReader reader(value, "WorkspacePushResult");
  reader.Text("status", r.Status);
  reader.Integer("workspaceRevision", r.WorkspaceRevision);
  reader.Integer("created", r.Created);
  reader.Integer("updated", r.Updated);
  reader.Integer("unchanged", r.Unchanged);
  reader.List("conflicts", r.Conflicts);
  reader.List("files", r.Files);
}

}  // namespace zelvo::cloud
