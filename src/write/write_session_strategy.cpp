// Which strategy a conflict gets: the session's Safe mode first, then the
// force flags, then the resolver, then the safe default of each situation.
#include "write/write_session.hpp"

namespace zelvo::write {

Result<WriteStrategy> WriteSession::ChooseStrategy(Conflict conflict, const std::string& path, bool is_protected,
                                                   bool force) {
  const bool existing_folder = conflict == Conflict::DirectoryExists;
  WriteStrategy strategy;
  if (options_.safe) {
    strategy = existing_folder ? StrategyMerge : StrategyPreserve;
  } else if (existing_folder && force) {
    // Only the per-call force merges a folder; the session's Force leaves
    // existing folders to the resolver.
    strategy = StrategyMerge;
  } else if (!existing_folder && (force || options_.force)) {
    strategy = StrategyReplace;
  } else if (options_.resolver) {
    strategy = ZELVO_TRY(AskResolver(conflict, path, is_protected));
  } else {
    strategy = conflict == Conflict::FileWhereDirectoryWanted ? StrategyRename
               : existing_folder                             ? StrategyMerge
                                                             : StrategyPreserve;
  }

  if (!existing_folder && is_protected && strategy == StrategyReplace) {
    const bool confirmed = ZELVO_TRY(ConfirmProtected(path));
    if (!confirmed) strategy = StrategyPreserve;
  }
  return strategy;
}

Result<WriteStrategy> WriteSession::AskResolver(Conflict conflict, const std::string& path, bool is_protected) {
  ConflictResolver& resolver = *options_.resolver;
  switch (conflict) {
    case Conflict::FileDiffers:
    case Conflict::DirectoryWhereFileWanted:
      return resolver.ResolveFile(path, is_protected);
    case Conflict::DirectoryExists:
      return resolver.ResolveDir(path, is_protected);
    case Conflict::FileWhereDirectoryWanted: {
      // A file cannot be merged into a folder: merging means sidestepping it.
      WriteStrategy answer = ZELVO_TRY(resolver.ResolveDir(path, is_protected));
      return answer == StrategyMerge ? StrategyRename : answer;
    }
  }
  return StrategyPreserve;
}

Result<bool> WriteSession::ConfirmProtected(const std::string& path) {
  if (!options_.resolver) return false;
  return options_.resolver->ConfirmProtected(path);
}

}  // namespace zelvo::write
