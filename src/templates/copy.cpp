/*
 * Reads folders of the asset tree, renders their files in memory and hands the text to the
 * caller's writer under target names without the template ending. The overloads without a file
 * system forward to the others with the executable's own tree. Each target folder passes through
 * write::EnsureWritableDir before anything goes into it; when that yields false, the folder's
 * contents are skipped and the copy still succeeds.
 */
#include "templates/copy.hpp"

#include "embedded/assets.hpp"
#include "templates/render.hpp"
#include "utils/clean_path.hpp"
#include "write/writer.hpp"

namespace zelvo::templates {
namespace {

constexpr const char* kPromptsDir = "prompts";

// Paths in the tree are joined with "/" and never cleaned: "" and "." are
// the root.
std::string TreeChild(const std::string& dir, const std::string& name) {
  // Keeps a root child as "a.md"; joining it like other paths would give "/a.md" or "./a.md".
  if (dir.empty() || dir == ".") return name;
  return dir + "/" + name;
}

// Holds what stays the same during one recursive copy, so the recursion passes just two paths. Its
// references are borrowed: it must not outlive the call that builds it.
struct DirCopy {
  write::Writer& writer;
  const embedded::FileSystem& files;
  const Data& data;
  bool force;
  const TransformFunc& transform;

  Result<void> CopyFile(const std::string& source, const std::string& target) const {
    std::string content = ZELVO_TRY(Render(files, source, data));
    // An empty function leaves the rendered text as it is. `target` has already lost its template
    // ending here, while `source` still has it.
    if (transform) content = ZELVO_TRY(transform(source, target, content, data));
    ZELVO_TRY(writer.WriteFile(target, content, force));
    return {};
  }

  // The contents of a folder whose target already exists.
  Result<void> CopyContents(const std::string& source_dir, const std::string& target_dir) const {
    auto entries = ZELVO_TRY(files.ReadDir(source_dir));
    for (const embedded::Entry& entry : entries) {
      std::string source = TreeChild(source_dir, entry.name);
      if (!entry.is_dir) {
        ZELVO_TRY(CopyFile(source, utils::JoinPath(target_dir, WithoutTemplateSuffix(entry.name))));
        continue;
      }
      // Folder names are kept whole, even with a template ending; the ending is cut from file
      // names alone.
      std::string target = utils::JoinPath(target_dir, entry.name);
      // False skips this sub-tree and the loop goes on with the next entry; an error ends the
      // whole copy.
      if (ZELVO_TRY(write::EnsureWritableDir(writer, target, force))) ZELVO_TRY(CopyContents(source, target));
    }
    return {};
  }
};

}  // namespace

Result<void> CopyPromptTemplates(write::Writer& writer, const std::string& target_dir, bool force,
                                 const Data& data) {
  return CopyPromptTemplates(writer, embedded::Files(), target_dir, force, data);
}

Result<void> CopyPromptTemplates(write::Writer& writer, const embedded::FileSystem& files,
                                 const std::string& target_dir, bool force, const Data& data) {
  // Read before the target folder is made, so a tree without this folder fails with the disk
  // untouched.
  auto entries = ZELVO_TRY(files.ReadDir(kPromptsDir));
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, target_dir, force))) return {};
  for (const embedded::Entry& entry : entries) {
    if (entry.is_dir) continue;
    ZELVO_TRY(WriteRendered(writer, files, TreeChild(kPromptsDir, entry.name),
                            utils::JoinPath(target_dir, WithoutTemplateSuffix(entry.name)), force,
                            data));
  }
  return {};
}

Result<void> CopyEmbeddedDir(write::Writer& writer, const std::string& source_dir, const std::string& target_dir,
                             const Data& data, bool force, const TransformFunc& transform) {
  return CopyEmbeddedDir(writer, embedded::Files(), source_dir, target_dir, data, force, transform);
}

Result<void> CopyEmbeddedDir(write::Writer& writer, const embedded::FileSystem& files, const std::string& source_dir,
                             const std::string& target_dir, const Data& data, bool force,
                             const TransformFunc& transform) {
  // A source that is not a folder of the tree fails before anything is made.
  ZELVO_TRY(files.ReadDir(source_dir));
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, target_dir, force))) return {};
  return DirCopy{writer, files, data, force, transform}.CopyContents(source_dir, target_dir);
}

}  // namespace zelvo::templates
