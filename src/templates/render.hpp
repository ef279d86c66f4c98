// Reading files of the asset tree, rendering the templates among them and
// writing the result through the caller's writer.
//
// Every operation has a form that reads the asset tree of the executable
// (embedded::Files()) and one that reads a given tree.
#pragma once

#include <string>
#include <string_view>

#include "embedded/file_system.hpp"
#include "templates/data.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"
#include "write/writer.hpp"

namespace zelvo::templates {

// The file at `path`: when its name ends in ".tmpl", the output of the
// template (named by the path's last element) executed against `data`;
// otherwise its bytes unchanged, double braces and all.
Result<std::string> RenderAny(std::string_view path, const utils::Json& data);
Result<std::string> RenderAny(const embedded::FileSystem& files, std::string_view path,
                              const utils::Json& data);

// RenderAny with the setup data.
Result<std::string> Render(std::string_view path, const Data& data);
Result<std::string> Render(const embedded::FileSystem& files, std::string_view path,
                           const Data& data);

// Renders `template_path`, then writes it to `target_path` with the
// writer's WriteFile. A failed render writes nothing.
Result<void> WriteRendered(write::Writer& writer, std::string_view template_path, const std::string& target_path,
                           bool force, const Data& data);
Result<void> WriteRendered(write::Writer& writer, const embedded::FileSystem& files, std::string_view template_path,
                           const std::string& target_path, bool force, const Data& data);

// "x.md.tmpl" -> "x.md"; any other name unchanged (one ".tmpl" only).
std::string WithoutTemplateSuffix(std::string_view name);

}  // namespace zelvo::templates
