// File-name wildcards with the rules FindFirstFile applies.
//
// '*' matches any run of characters. '?' matches one character, or none at
// a dot or at the end of the name ("file?.txt" matches "file.txt", "???" any
// name of up to three characters without a dot). A '*' before a dot stops at
// the last dot of the name, and a dot before '*', '?' or the end of the
// pattern also matches the end of the name: so "*.*" matches every name,
// "*." the names without a dot, "*.txt" the names whose last extension is
// "txt". Case does not matter (platform::CompareNoCase's mapping).
#pragma once

#include <string_view>

namespace platform {

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

}  // namespace platform
