// What one answer of the service may hold. Bytes alone do not bound memory:
// a list of small JSON objects costs 20-50 times its text once parsed, so
// every answer is also capped by the number of JSON values it holds (counted
// while parsing, before the cost is paid), its lists by their length and its
// texts by their size. Past any cap the answer is refused with a clear error.
//
//   answer                 bytes    values   items          texts
//   agent catalogue        16 MiB   320 000  5 000 agents   64 KiB
//   one agent's package    64 MiB   100 000  (files 2 000)  64 KiB; 8 MiB for
//                                                           instructions, content
//                                                           and package files
//   workspaces             16 MiB   320 000  10 000         64 KiB
//   members                16 MiB   400 000  10 000         64 KiB
//   sync logs              16 MiB   320 000  10 000         64 KiB
//   anything else          64 MiB   1 000 000  -            record's own
//
// So an answer costs at most about its bytes three times over (body, parsed
// texts, records) plus ~130 bytes per value: some 200 MB for the largest.
#pragma once

#include <cstddef>
#include <vector>

#include "cloud/cloud_agent_records.hpp"
#include "cloud/workspace_records.hpp"

namespace zelvo::cloud {

// A successful answer's body is refused beyond this size (after
// decompression): no answer of the service comes near it.
inline constexpr std::size_t kMaxAnswerBodyBytes = 64u << 20;
inline constexpr std::size_t kMaxAnswerValues = 1'000'000;

// Per-text caps: names, slugs, e-mails, descriptions, ids; and the long
// texts of an agent's package.
inline constexpr std::size_t kMaxShortText = 64u << 10;
inline constexpr std::size_t kMaxPackageText = 8u << 20;

inline constexpr std::size_t kMaxCatalogueAgents = 5'000;
inline constexpr std::size_t kMaxPackageFiles = 2'000;
inline constexpr std::size_t kMaxListedRecords = 10'000;

struct AnswerLimits {
  std::size_t max_bytes = kMaxAnswerBodyBytes;
  std::size_t max_values = kMaxAnswerValues;
  // The length of a list answer; 0: no cap of its own.
  std::size_t max_items = 0;
  // What the list holds, for the message ("agentes").
  const char* items = "itens";
};

// The limits of the answer decoded into T; the table above.
template <class T>
struct AnswerShape {
  static constexpr AnswerLimits kLimits{};
};
template <>
struct AnswerShape<std::vector<CloudAgentSummary>> {
  static constexpr AnswerLimits kLimits{16u << 20, 320'000, kMaxCatalogueAgents, "agentes"};
};
template <>
struct AnswerShape<CloudAgentDetail> {
  static constexpr AnswerLimits kLimits{64u << 20, 100'000, 0, "itens"};
};
template <>
struct AnswerShape<std::vector<Workspace>> {
  static constexpr AnswerLimits kLimits{16u << 20, 320'000, kMaxListedRecords, "workspaces"};
};
template <>
struct AnswerShape<std::vector<WorkspaceMember>> {
  static constexpr AnswerLimits kLimits{16u << 20, 400'000, kMaxListedRecords, "membros"};
};
template <>
struct AnswerShape<std::vector<WorkspaceSyncLog>> {
  static constexpr AnswerLimits kLimits{16u << 20, 320'000, kMaxListedRecords, "registros de sincronização"};
};

}  // namespace zelvo::cloud
