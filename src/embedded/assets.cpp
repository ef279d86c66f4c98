/*
 * Wraps the asset table in one FileSystem that callers share.
 */
#include "embedded/assets.hpp"

namespace zelvo::embedded {

const FileSystem& Files() {
  static const FileSystem files(AssetTable());
  return files;
}

}  // namespace zelvo::embedded
