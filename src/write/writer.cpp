/*
 * Folds the ErrSkipped answer of EnsureDir into false, so a caller sees just real failures as
 * errors.
 */
#include "write/writer.hpp"

namespace zelvo::write {

Result<bool> EnsureWritableDir(Writer& writer, const std::string& path, bool force) {
  auto ensured = writer.EnsureDir(path, force);
  if (ensured) return true;
  if (Is(ensured.error(), ErrSkipped)) return false;
  return Fail(ensured.error());
}

}  // namespace zelvo::write
