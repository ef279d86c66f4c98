// The writer of operations that keep no record: nothing is backed up and
// nothing asked. Missing files and folders are created; an existing file is
// replaced only when the caller forces it, and configuration files are
// always rewritten whole (see Writer::WriteConfigFile). Like every write
// helper it refuses links inside confined folders and writes as the
// invoking user.
#pragma once

#include "write/writer.hpp"

namespace zelvo::write {

class PlainWriter final : public Writer {
 public:
  Result<void> EnsureDir(const std::string& path, bool force) override;
  Result<std::string> WriteFile(const std::string& path, std::string_view content, bool force) override;
  Result<std::string> WriteConfigFile(const std::string& path, std::string_view content, bool force,
                                      std::optional<mode_t> new_file_mode = std::nullopt) override;
  Result<std::string> WriteOwnedParts(const std::string& path, std::string_view content) override;
  bool DryRun() const override { return false; }
};

}  // namespace zelvo::write
