// Reads one named section out of an ELF file (64-bit, little-endian), the
// container of the project's version resources (version_info.h).
//
// The file is outside input: the header, the section table and the section
// names are checked against the file's size before they are used, and a
// section larger than kMaxElfSection is refused.
//
// Internal to platform/kernel. Thread-safe (no state).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

constexpr size_t kMaxElfSection = 1 << 20;

enum class ElfRead { Found, NoSection, NotElf, CannotRead };

// The bytes of section `name` of the file at `hostPath`.
ElfRead ReadElfSection(const std::string& hostPath, const char* name, std::string* bytes);

}  // namespace platform
