// Files, sync logs, pull and push of a workspace.
#include <charconv>
#include <set>

#include "cloud_service/path_rules.hpp"
#include "cloud_service/request_body.hpp"
#include "cloud_service/service.hpp"
#include "cloud_service/service_error.hpp"
#include "utils/digest.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_service {
namespace {

// What a pull file costs in an answer besides its content and path: the
// member names, hash, revision, author and time.
constexpr long long kPullFileOverhead = 256;
// Bounds ListSyncLogs to the newest rows; older ones stay in the table and are not listed.
constexpr long long kSyncLogsListed = 200;

// The size of the text as a JSON string, quotes included.
long long EncodedTextSize(std::string_view text) {
  long long size = 2;
  for (char c : text) {
    // A plain char may be signed: without the cast, bytes of 0x80 and above would compare as
    // negative and be counted as control characters.
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      // These seven have a two-character escape, so the text a"b measures 2 + 1 + 2 + 1 = 6.
      size += 2;
    } else if (byte < 0x20) {
      size += 6;
    } else {
      size += 1;
    }
  }
  return size;
}

// One file of a push after DecodePushedFile has checked it: by then the hash is known to be that
// of the content, and Push relies on it without hashing again.
struct PushedFile {
  std::string path;
  std::string hash;
  std::string content;
};

Result<PushedFile> DecodePushedFile(const utils::Json& item) {
  if (!item.is_object()) return Fail(ServiceError(400, "cada item de \"files\" deve ser um objeto"));
  PushedFile file{ZELVO_TRY(TextMember(item, "path")), ZELVO_TRY(TextMember(item, "hash")),
                  ZELVO_TRY(TextMember(item, "content"))};
  ZELVO_TRY(CheckWorkspacePath(file.path));
  ZELVO_TRY(CheckWorkspaceContent(file.path, file.content));
  // The hash every teammate will compare with their own: it must be the
  // content's, or one client's mistake would mislead all the others.
  if (file.hash != utils::SHA256Hex(file.content)) {
    return Fail(ServiceErrorf(400, "hash não confere com o conteúdo do arquivo \"{}\"", file.path));
  }
  return file;
}

struct PushRequest {
  long long base_revision = 0;
  std::vector<PushedFile> files;
};

// Checks the whole request without touching the database, so Push can call it before it takes any
// lock. The first failure ends the decoding.
Result<PushRequest> DecodePushRequest(const utils::Json& body, std::size_t max_files) {
  PushRequest request;
  request.base_revision = ZELVO_TRY(IntegerMember(body, "baseRevision"));
  // Zero is accepted: it stands for a client that has seen no revision yet, for which any stored
  // file with another hash is a conflict.
  if (request.base_revision < 0) return Fail(ServiceError(400, "baseRevision não pode ser negativa"));
  utils::Json files = ZELVO_TRY(ListMember(body, "files"));
  // Counted before the loop, so that an oversized push is refused without hashing a single file.
  if (files.size() > max_files) {
    return Fail(ServiceErrorf(413, "envio com mais de {} arquivos; divida-o em partes", max_files));
  }
  std::set<std::string> seen;
  for (const utils::Json& item : files) {
    PushedFile file = ZELVO_TRY(DecodePushedFile(item));
    // A second copy with other content would find the row just written by the first one, at a
    // revision above the base, and be reported as a conflict of the push with itself.
    if (!seen.insert(file.path).second) {
      return Fail(ServiceErrorf(400, "arquivo repetido no envio: \"{}\"", file.path));
    }
    request.files.push_back(std::move(file));
  }
  return request;
}

// Reads the revision a pull starts after. An empty or blank text gives 0, a pull from the
// beginning, and a negative number is raised to 0. The number must fill the whole text: "12"
// passes, "12a" stops at the "a" and is refused, and so is a value too large for long long.
Result<long long> SinceRevision(std::string_view text) {
  text = utils::TrimSpace(text);
  if (text.empty()) return 0LL;
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return Fail(ServiceError(400, "sinceRevision deve ser um número inteiro"));
  }
  return std::max(0LL, value);
}

// Reads the columns by position, so it must change together with the SELECT of ListFiles.
cloud::WorkspaceFile FileFromRow(const SqlRow& row, std::string_view workspace_id) {
  cloud::WorkspaceFile file;
  file.id = row.Text(0);
  file.workspace_id = std::string(workspace_id);
  file.path = row.Text(1);
  file.current_hash = row.Text(2);
  file.current_revision = row.Integer(3);
  file.last_author_id = row.Text(4);
  file.created_at = row.Text(5);
  file.updated_at = row.Text(6);
  return file;
}

// The last revision of `rows` (revision in column 1, size in 2, path in 0)
// that keeps the answer within `limit`, cutting only between revisions and
// keeping at least the first one.
long long LastRevisionWithin(const std::vector<SqlRow>& rows, long long limit) {
  long long total = 0;
  long long last = 0;
  // Each turn takes one whole revision, which needs rows sorted by revision. No rows gives 0,
  // which Pull reads as nothing to send.
  for (std::size_t i = 0; i < rows.size();) {
    long long revision = rows[i].Integer(1);
    long long group = 0;
    std::size_t next = i;
    // A revision is never split: the client continues after the last revision it received, so
    // files left behind at that same revision would not be sent again.
    for (; next < rows.size() && rows[next].Integer(1) == revision; ++next) {
      group += rows[next].Integer(2) + static_cast<long long>(rows[next].Text(0).size()) + kPullFileOverhead;
    }
    // With a limit of 1000, a revision 3 of two files costing 400 each brings the total to 800; a
    // revision 5 costing 400 would make 1200, so the answer is 3. The first revision passes
    // whatever its size, or a client could not get beyond a large push. Selected revisions are
    // above 0, so 0 can mean that none was taken yet.
    if (last != 0 && total + group > limit) break;
    total += group;
    last = revision;
    i = next;
  }
  return last;
}

}  // namespace

Result<std::vector<cloud::WorkspaceFile>> Service::ListFiles(const Caller& caller, std::string_view workspace_id) {
  std::vector<cloud::WorkspaceFile> files;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    // The transaction may run this work again after a conflict, so each run starts from an empty
    // list.
    files.clear();
    ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    std::vector<SqlRow> rows = ZELVO_TRY(connection.Query(
        "SELECT id, path, hash, revision, author_id, created_at, updated_at FROM files WHERE workspace_id = ?"
        " ORDER BY path",
        {std::string(workspace_id)}));
    for (const SqlRow& row : rows) files.push_back(FileFromRow(row, workspace_id));
    return {};
  }));
  return files;
}

Result<std::vector<cloud::WorkspaceSyncLog>> Service::ListSyncLogs(const Caller& caller,
                                                                   std::string_view workspace_id) {
  std::vector<cloud::WorkspaceSyncLog> logs;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    logs.clear();
    ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    // The creation time and the id settle ties in logged_at, so the cut at the limit picks the
    // same rows each time.
    std::vector<SqlRow> rows = ZELVO_TRY(connection.Query(
        "SELECT id, user_id, direction, files_changed, status, started_at, finished_at, created_at FROM sync_logs"
        " WHERE workspace_id = ? ORDER BY logged_at DESC, created_at DESC, id LIMIT ?",
        {std::string(workspace_id), kSyncLogsListed}));
    for (const SqlRow& row : rows) {
      logs.push_back(cloud::WorkspaceSyncLog{row.Text(0), std::string(workspace_id), row.Text(1), row.Text(2),
                                             row.Integer(3), row.Text(4), row.Text(5), row.Text(6), row.Text(7)});
    }
    return {};
  }));
  return logs;
}

// Answers with the files changed after the client's revision, as many whole revisions as fit in
// max_pull_bytes, and the revision to continue from.
Result<cloud::WorkspacePullResult> Service::Pull(const Caller& caller, std::string_view workspace_id,
                                                 std::string_view since_text) {
  long long since = ZELVO_TRY(SinceRevision(since_text));
  std::string started = NowText();
  cloud::WorkspacePullResult result;
  ZELVO_TRY(store_.Transaction(TransactionMode::kRead, [&](Connection& connection) -> Result<void> {
    result = cloud::WorkspacePullResult{"ok", 0, {}};
    ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    std::string id(workspace_id);
    std::optional<SqlRow> workspace =
        ZELVO_TRY(connection.QueryOne("SELECT revision FROM workspaces WHERE id = ?", {id}));
    if (!workspace) return Fail(ServiceError(404, "Workspace não encontrado."));
    long long current = workspace->Integer(0);
    // A client ahead of the workspace gets its own number back: since 9 with a current revision of
    // 7 answers 9, "ok" and no files.
    result.workspace_revision = std::max(current, since);
    if (since >= current) return {};
    // Sizes first, so that the cut is chosen before any content is read.
    std::vector<SqlRow> sizes = ZELVO_TRY(connection.Query(
        "SELECT path, revision, encoded_size FROM files WHERE workspace_id = ? AND revision > ? AND revision <= ?"
        " ORDER BY revision, path",
        {id, since, current}));
    long long last = LastRevisionWithin(sizes, static_cast<long long>(options_.max_pull_bytes));
    if (last == 0) return {};
    // The client has to pull again from the revision in the answer: from 4 with a current revision
    // of 9 and a cut at 6, it gets "partial" at 6, and the next pull starts after 6.
    if (last < current) {
      result.status = "partial";
      result.workspace_revision = last;
    }
    // The upper bound is the chosen cut, so contents beyond it are not loaded.
    std::vector<SqlRow> rows = ZELVO_TRY(connection.Query(
        "SELECT path, content, hash, revision, author_id, updated_at FROM files"
        " WHERE workspace_id = ? AND revision > ? AND revision <= ? ORDER BY revision, path",
        {id, since, last}));
    result.files.reserve(rows.size());
    for (SqlRow& row : rows) {
      // Path and content are moved out of the row to spare a copy of what may be large texts. This
      // bypasses Text, so both columns must be non-NULL.
      result.files.push_back(cloud::WorkspacePullFile{std::move(*row.columns[0]), std::move(*row.columns[1]),
                                                      row.Text(2), row.Integer(3), row.Text(4), row.Text(5)});
    }
    return {};
  }));
  // A pull that brings nothing leaves no row, so frequent polling does not fill the log. The
  // insert needs a transaction of its own because the one above was opened for reading.
  if (!result.files.empty()) {
    // The log is a courtesy: a pull that could not be logged still answers.
    (void)store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
      ZELVO_TRY(connection.Execute(
          "INSERT INTO sync_logs (id, workspace_id, user_id, direction, files_changed, status, started_at,"
          " finished_at, created_at, logged_at) VALUES (?, ?, ?, 'pull', ?, ?, ?, ?, ?, ?)",
          {NewID("log"), std::string(workspace_id), caller.user_id, static_cast<long long>(result.files.size()),
           result.status, started, NowText(), NowText(), NowSeconds()}));
      return {};
    });
  }
  return result;
}

// Stores the files that do not clash with newer revisions and reports the others as conflicts, all
// in one write transaction. One clash does not hold back the remaining files.
Result<cloud::WorkspacePushResult> Service::Push(const Caller& caller, std::string_view workspace_id,
                                                 const utils::Json& body) {
  // Comes before the decoding, so that a caller refused here costs no hashing. The role is read
  // again inside the transaction, where it decides.
  ZELVO_TRY(RequireMemberFirst(caller, workspace_id));
  // Every file is checked before anything is written: a push with one bad
  // file is refused whole.
  PushRequest request = ZELVO_TRY(DecodePushRequest(body, options_.max_push_files));
  std::string started = NowText();
  cloud::WorkspacePushResult result;
  ZELVO_TRY(store_.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    result = cloud::WorkspacePushResult{};
    Membership membership = ZELVO_TRY(RequireMember(connection, caller, workspace_id));
    if (!CanPush(membership.role)) {
      return Fail(ServiceErrorf(403, "Seu papel neste Workspace ({}) não permite enviar arquivos.",
                                RoleLabel(membership.role)));
    }
    std::string id(workspace_id);
    // Locks the workspace: pushes to it take turns from here to the commit.
    std::optional<SqlRow> workspace = ZELVO_TRY(connection.QueryOne(
        std::string("SELECT revision FROM workspaces WHERE id = ?") + std::string(store_.ForUpdate()), {id}));
    if (!workspace) return Fail(ServiceError(404, "Workspace não encontrado."));
    long long current = workspace->Integer(0);
    // A base the workspace has not reached would make each stored file look already seen, and the
    // conflict test below would let the push overwrite them.
    if (request.base_revision > current) {
      return Fail(ServiceErrorf(409,
                                "A revisão base {} é maior que a do Workspace ({}): o estado local pertence a outro "
                                "Workspace ou a um servidor restaurado de cópia antiga.",
                                request.base_revision, current));
    }
    // All files accepted by one push share this revision, which is what lets Pull treat a revision
    // as a unit.
    long long next = current + 1;
    std::string now = NowText();
    for (const PushedFile& file : request.files) {
      std::optional<SqlRow> stored = ZELVO_TRY(connection.QueryOne(
          "SELECT hash, revision FROM files WHERE workspace_id = ? AND path = ?", {id, file.path}));
      // Tested before the conflict: two people who made the same edit do not clash, even when the
      // stored revision is newer than the base. The file keeps its revision, so others do not pull
      // it again.
      if (stored && stored->Text(0) == file.hash) {
        result.files.push_back({file.path, file.hash, stored->Integer(1), "unchanged"});
        ++result.unchanged;
        continue;
      }
      // With base 5, a file stored at revision 7 was changed after the client last synced and is a
      // conflict; one stored at 4 was already seen and may be replaced.
      if (stored && stored->Integer(1) > request.base_revision) {
        // The content is read only for a conflict, so the lookup made for each file stays small.
        std::optional<SqlRow> content = ZELVO_TRY(
            connection.QueryOne("SELECT content FROM files WHERE workspace_id = ? AND path = ?", {id, file.path}));
        result.conflicts.push_back(cloud::WorkspaceFileConflict{file.path, file.hash, stored->Text(0),
                                                                stored->Integer(1), content ? content->Text(0) : ""});
        continue;
      }
      // On an existing path the update leaves id and created_at alone, so the new id and creation
      // time count only for a new file. The encoded size is stored here for Pull, which sums it
      // without reading contents; it has to be written together with the content.
      ZELVO_TRY(connection.Execute(
          "INSERT INTO files (workspace_id, path, id, hash, content, encoded_size, revision, author_id, created_at,"
          " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
          " ON CONFLICT (workspace_id, path) DO UPDATE SET hash = excluded.hash, content = excluded.content,"
          " encoded_size = excluded.encoded_size, revision = excluded.revision, author_id = excluded.author_id,"
          " updated_at = excluded.updated_at",
          {id, file.path, NewID("file"), file.hash, file.content, EncodedTextSize(file.content), next, caller.user_id,
           now, now}));
      result.files.push_back({file.path, file.hash, next, stored ? "updated" : "created"});
      ++(stored ? result.updated : result.created);
    }
    // A push of only unchanged or conflicting files uses up no revision: the workspace stays at
    // the current one.
    bool accepted = result.created + result.updated > 0;
    if (accepted) {
      ZELVO_TRY(connection.Execute("UPDATE workspaces SET revision = ?, updated_at = ? WHERE id = ?", {next, now, id}));
    }
    result.workspace_revision = accepted ? next : current;
    // The status is "conflict" even when other files of the same push were stored, so a client has
    // to read both lists.
    result.status = result.conflicts.empty() ? "ok" : "conflict";
    // Unlike the log of a pull, this row belongs to the transaction: if it cannot be written, the
    // push is rolled back.
    ZELVO_TRY(connection.Execute(
        "INSERT INTO sync_logs (id, workspace_id, user_id, direction, files_changed, status, started_at,"
        " finished_at, created_at, logged_at) VALUES (?, ?, ?, 'push', ?, ?, ?, ?, ?, ?)",
        {NewID("log"), id, caller.user_id, result.created + result.updated, result.status, started, NowText(),
         NowText(), NowSeconds()}));
    return {};
  }));
  return result;
}

}  // namespace zelvo::cloud_service
