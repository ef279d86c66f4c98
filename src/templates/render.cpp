/*
 * Turns one asset into text, and optionally writes it. The calls funnel down: WriteRendered calls
 * Render, which converts the setup data to JSON for RenderAny, where the file is read and the
 * suffix decides whether the template engine runs. Forms without a file system argument use the
 * executable's own tree.
 */
#include "templates/render.hpp"

#include "embedded/assets.hpp"
#include "templates/engine.hpp"
#include "write/writer.hpp"

namespace zelvo::templates {
namespace {

constexpr std::string_view kTemplateSuffix = ".tmpl";

// A path without a slash is returned whole. The result is a view into `path`.
std::string_view LastElement(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string WithoutTemplateSuffix(std::string_view name) {
  // Cuts a single ending: "a.tmpl.tmpl" becomes "a.tmpl".
  if (name.ends_with(kTemplateSuffix)) name.remove_suffix(kTemplateSuffix.size());
  return std::string(name);
}

Result<std::string> RenderAny(std::string_view path, const utils::Json& data) {
  return RenderAny(embedded::Files(), path, data);
}

Result<std::string> RenderAny(const embedded::FileSystem& files, std::string_view path,
                              const utils::Json& data) {
  std::string_view bytes = ZELVO_TRY(files.ReadFile(path));
  if (!path.ends_with(kTemplateSuffix)) return std::string(bytes);
  // Error messages therefore name "x.md.tmpl" rather than its full path in the tree.
  return ExecuteTemplate(LastElement(path), bytes, data);
}

Result<std::string> Render(std::string_view path, const Data& data) {
  return Render(embedded::Files(), path, data);
}

Result<std::string> Render(const embedded::FileSystem& files, std::string_view path,
                           const Data& data) {
  return RenderAny(files, path, ToJSON(data));
}

Result<void> WriteRendered(write::Writer& writer, std::string_view template_path, const std::string& target_path,
                           bool force, const Data& data) {
  return WriteRendered(writer, embedded::Files(), template_path, target_path, force, data);
}

Result<void> WriteRendered(write::Writer& writer, const embedded::FileSystem& files, std::string_view template_path,
                           const std::string& target_path, bool force, const Data& data) {
  std::string content = ZELVO_TRY(Render(files, template_path, data));
  ZELVO_TRY(writer.WriteFile(target_path, content, force));
  return {};
}

}  // namespace zelvo::templates
