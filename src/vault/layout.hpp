// The fixed skeleton of a vault: the folders laid out inside it and the paths
// whose presence tells whether a vault is complete.
#pragma once

#include <array>
#include <string_view>

namespace zelvo::vault {

// Created in this order, parents before children.
inline constexpr std::array<std::string_view, 20> kRequiredDirs = {
    "AI",
    "AI/Context",
    "AI/Decisions",
    "AI/Memory",
    "AI/Memory/learnings",
    "AI/Memory/learnings/business-rules",
    "AI/Memory/learnings/controllers",
    "AI/Memory/learnings/domains",
    "AI/Memory/learnings/dtos",
    "AI/Memory/learnings/flows",
    "AI/Memory/learnings/integrations",
    "AI/Memory/learnings/services",
    "AI/Memory/snapshots",
    "Archive",
    "Areas",
    "Inbox",
    "Knowledge",
    "Projects",
    "Resources",
    "Templates",
};

// What MissingPaths checks, in the order it reports. The learnings README and
// the snapshot template are written too, but a vault without them still works.
inline constexpr std::array<std::string_view, 23> kExpectedPaths = {
    "AI/START.md",
    "AI/Index.md",
    "AI/Context",
    "AI/Decisions",
    "AI/Memory/patterns.md",
    "AI/Memory/anti-patterns.md",
    "AI/Memory/errors.md",
    "AI/Memory/timeline.md",
    "AI/Memory/learnings/business-rules",
    "AI/Memory/learnings/controllers",
    "AI/Memory/learnings/domains",
    "AI/Memory/learnings/dtos",
    "AI/Memory/learnings/flows",
    "AI/Memory/learnings/integrations",
    "AI/Memory/learnings/services",
    "AI/Memory/snapshots",
    "Archive",
    "Areas",
    "Inbox",
    "Knowledge",
    "Projects",
    "Resources",
    "Templates",
};

}  // namespace zelvo::vault
