// The two tools of the MCP server: the catalogue of cloud agents and one
// agent's whole package, read from Zelvo Cloud with the stored login.
#pragma once

#include <optional>
#include <string_view>

#include "cloud/access.hpp"
#include "cloud/client.hpp"
#include "utils/context.hpp"
#include "utils/json.hpp"

namespace zelvo::cloud_agents {

inline constexpr std::string_view kListTool = "zelvo_cloud_agents_list";
inline constexpr std::string_view kReadTool = "zelvo_cloud_agent_read";

// The "tools" member of the tools/list answer, in this order: list, read.
utils::OrderedJson ToolDescriptions();

// A tool result: one text content, and "isError" true on failures.
utils::OrderedJson ToolResult(std::string_view text, bool is_error = false);

// Runs one tools/call. Every failure is a result with isError, never an
// error of the exchange. `client` is replaced by one for the stored
// session's service when the session names another one. The session is
// read and saved where `access`'s environment puts it.
utils::OrderedJson CallTool(const Context& ctx, const cloud::Access& access, cloud::Client& client,
                            const std::optional<utils::Json>& params);

}  // namespace zelvo::cloud_agents
