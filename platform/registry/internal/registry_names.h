// Names and paths of the registry as the store keeps them.
//
// Key and value names are compared without case, by the upper-case form of
// each UTF-16 unit (as Windows does); the store indexes and sorts them in
// their folded form, the upper-case units in big-endian byte order, so that
// the byte order of SQLite's BLOB comparison is the order of the units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace platform::registry {

// Windows' limits: characters in a key name and in a value name, and the
// depth of the key tree.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxKeyDepth = 512;

// The folded form of a name, as stored in the index columns.
std::string FoldedName(std::u16string_view name);
// Appends the folded form to `out` (the hot path reuses one buffer).
void AppendFoldedName(std::u16string_view name, std::string* out);

// The upper-case form of a name or path, as UTF-16.
std::u16string UpperName(std::u16string_view name);

// Splits "a\b\c" into its names. A null or empty path gives no names; one
// trailing backslash is allowed. ERROR_BAD_PATHNAME for a leading backslash
// or an empty name inside, ERROR_INVALID_PARAMETER for a name longer than
// kMaxKeyNameLength.
[[nodiscard]] LONG SplitKeyPath(std::u16string_view path, std::vector<std::u16string>* names);

// UTF-16 text from a byte string holding native UTF-16 units, and back; an
// odd trailing byte is dropped.
std::u16string Utf16FromBytes(std::string_view bytes);
std::string BytesFromUtf16(std::u16string_view text);

}  // namespace platform::registry
