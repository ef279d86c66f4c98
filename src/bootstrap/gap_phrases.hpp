// The phrases the documents use where the analysis found no evidence; the
// prompts teach the runtimes the same two.
#pragma once

namespace zelvo::bootstrap {

inline constexpr const char* kGapPhrase = "Não identificado na análise atual.";
inline constexpr const char* kValidationPhrase = "Requer validação manual.";

}  // namespace zelvo::bootstrap
