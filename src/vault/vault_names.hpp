// The two forms a project name takes in vault paths: a folder-safe name
// ("Knowledge/Projetos/<name>/") and a slug ("learnings/domains/<slug>.md").
#pragma once

#include <string>
#include <string_view>

namespace zelvo::vault {

// Trimmed; ":", "*", "|", "#", "^", "[" and "]" become "-" (the last four
// would break the wiki links to the folder's notes); "?", '"', "<", ">" and NUL are
// dropped; leading and trailing dots and spaces stripped; "Projeto" when
// nothing is left. Slashes stay: the caller decides what a name may reach.
std::string SanitizePathSegment(std::string_view value);

// Trimmed and lower-cased; every run of characters other than a-z and 0-9
// becomes one "-"; dashes at the ends stripped; "projeto" when empty.
std::string Slugify(std::string_view value);

}  // namespace zelvo::vault
