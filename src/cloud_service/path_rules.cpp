/*
 * Checks a file's path and content before a workspace takes them, and answers each refusal with an
 * error that shows the path in shortened, printable form. CheckWorkspacePath looks at the whole
 * path first, then at each part between slashes, and last asks the workspace rules, so those rules
 * get only text that is already valid UTF-8 and relative. The first failed check decides the
 * reason; nothing is repaired or rewritten.
 */
#include "cloud_service/path_rules.hpp"

#include "cloud_service/input_rules.hpp"
#include "cloud_service/service_error.hpp"
#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"
#include "workspace/sync_rules.hpp"

namespace zelvo::cloud_service {
namespace {

// The path as a message may show it: printable and not too long.
std::string ShownPath(std::string_view path) {
  std::string shown = utils::PrintableText(path.substr(0, 200));
  // A line break or tab becomes "?", which keeps the path on one line of the message.
  for (char& c : shown) {
    if (c == '\n' || c == '\t') c = '?';
  }
  if (path.size() > 200) shown += "…";
  return shown;
}

Error PathRefused(std::string_view path, std::string_view reason) {
  return ServiceErrorf(400, "caminho de arquivo recusado ({}): \"{}\"", reason, ShownPath(path));
}

// The order matters: front() needs a part that isn't empty, and ".." is tested before the
// hidden-name rule, which would also catch it but with a less exact reason.
Result<void> CheckPathPart(std::string_view path, std::string_view part) {
  if (part.empty()) return Fail(PathRefused(path, "parte vazia"));
  if (part == "." || part == "..") return Fail(PathRefused(path, "parte \".\" ou \"..\""));
  if (part.front() == '.') return Fail(PathRefused(path, "pasta ou arquivo oculto"));
  if (part.size() > kMaxPathPartBytes) return Fail(PathRefused(path, "nome com mais de 255 bytes"));
  if (utils::TrimSpace(part).size() != part.size()) return Fail(PathRefused(path, "nome com espaços nas pontas"));
  return {};
}

}  // namespace

Result<void> CheckWorkspacePath(std::string_view path) {
  if (path.empty()) return Fail(ServiceError(400, "caminho de arquivo vazio"));
  if (path.size() > kMaxPathBytes) return Fail(PathRefused(path, "mais de 1024 bytes"));
  if (!utils::IsValidUTF8(path)) return Fail(PathRefused(path, "UTF-8 inválido"));
  if (HasControlCharacters(path)) return Fail(PathRefused(path, "caractere de controle"));
  if (path.find('\\') != std::string_view::npos) return Fail(PathRefused(path, "barra invertida"));
  if (path.front() == '/') return Fail(PathRefused(path, "caminho absoluto"));
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    // With no slash left, npos as the length takes the rest of the path. For "a//b" the parts are
    // "a" and then an empty one, which is refused; "a/" fails the same way on its empty last part.
    ZELVO_TRY(CheckPathPart(path, path.substr(start, slash == std::string_view::npos ? slash : slash - start)));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // The client's own rules, so that the two can never disagree.
  if (workspace::CleanRelativePath(path) != path) return Fail(PathRefused(path, "forma não canônica"));
  if (workspace::OutsideSynchronisedFiles(path)) {
    return Fail(PathRefused(path, "pasta ou tipo de arquivo que o zelvo não sincroniza"));
  }
  return {};
}

Result<void> CheckWorkspaceContent(std::string_view path, std::string_view content) {
  if (content.size() > kMaxFileBytes) {
    return Fail(ServiceErrorf(413, "arquivo maior que 2 MiB: \"{}\"", ShownPath(path)));
  }
  // NUL is valid UTF-8, so the check below would let it through.
  if (content.find('\0') != std::string_view::npos) {
    return Fail(ServiceErrorf(400, "arquivo com byte nulo (binário): \"{}\"", ShownPath(path)));
  }
  if (!utils::IsValidUTF8(content)) return Fail(ServiceErrorf(400, "arquivo com UTF-8 inválido: \"{}\"", ShownPath(path)));
  return {};
}

}  // namespace zelvo::cloud_service
