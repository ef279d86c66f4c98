/*
 * Joins two texts unless the first already contains the second.
 */
#include "write/merged_text.hpp"

namespace zelvo::write {

std::string MergedText(std::string_view existing, std::string_view addition) {
  std::string merged(existing);
  // An empty addition is found in every text and so adds nothing.
  if (existing.find(addition) != std::string_view::npos) return merged;
  merged += "\n\n";
  merged.append(addition);
  return merged;
}

}  // namespace zelvo::write
