// An INI (profile) file held as its lines, with the reads and edits that the
// profile functions make, in Windows' way.
//
// The file is 8-bit text in the ANSI code page of the machine profile, or
// UTF-16LE when it starts with the byte-order mark FF FE; lines end in CR LF
// or LF. The lines are held in the file's line encoding: its ANSI bytes, or
// UTF-8 for a UTF-16 file; every name and value given to or taken from an
// IniFile is text in that encoding (see Unicode()). A line "[name]" starts a section (blanks around the
// name are dropped; text after "]" is ignored); a line starting with ";" is
// a comment; any other non-blank line in a section is an entry "key=value"
// (a line without "=" is an entry whose key is the whole line and which has
// no value). Section names and keys are compared without case (by the
// upper-case forms of their characters); when a name appears twice, the
// first one counts. Keys and values are read with surrounding blanks and
// tabs removed, and a value enclosed in a pair of matching quotes (" or ')
// loses them. Edits change only the lines concerned and keep every other
// line, comments included, in its place; lines are written back ending in
// CR LF, in the encoding the file was read in (a UTF-16 file with its
// byte-order mark).
//
// An IniFile is a plain value: not shared between threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace platform::registry {

class IniFile {
 public:
  // Files larger than this are refused (ERROR_INVALID_DATA).
  static constexpr size_t kMaxFileBytes = 64u << 20;

  // Reads the file at `hostPath`. A file that does not exist reads as empty,
  // with *exists false. Returns a Win32 error code.
  [[nodiscard]] LONG Load(const std::string& hostPath, bool* exists);

  // Writes the lines to `hostPath` through a temporary file in the same
  // folder that is renamed over it, so that the path always holds the old
  // file or the new one. ERROR_PATH_NOT_FOUND when the folder is missing,
  // ERROR_ACCESS_DENIED (and the file left as it is) when the file is
  // read-only.
  [[nodiscard]] LONG Save(const std::string& hostPath) const;

  // Whether the file is UTF-16 (its lines held as UTF-8).
  bool Unicode() const { return unicode_; }

  // Reads: false when the section (or key) is not there.
  std::vector<std::string> SectionNames() const;
  bool KeyNames(std::string_view section, std::vector<std::string>* keys) const;
  bool Value(std::string_view section, std::string_view key, std::string* value) const;
  // The entries of a section as "key=value" (or the key alone), trimmed.
  bool Entries(std::string_view section, std::vector<std::string>* entries) const;

  // Edits; each returns whether a line changed. Set replaces the value of
  // the first entry of the key (keeping the key's spelling) or adds
  // "key=value" after the last entry of the section, adding the section at
  // the end of the file when it is missing. Add adds the line even when the
  // key is there already.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  bool Add(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  // Line indexes: the section's header, and one past its last line (the
  // next header or the end).
  bool FindSection(std::string_view section, size_t* header, size_t* end) const;
  // The line of the first entry of `key` in [begin, end), or `end`.
  size_t FindKey(std::string_view key, size_t begin, size_t end) const;
  // Where a new entry of the section goes: after its last non-blank line.
  size_t InsertionPoint(size_t header, size_t end) const;

  // Names compared in UTF-16, from the file's line encoding.
  bool SameName(std::string_view a, std::string_view b) const;

  std::vector<std::string> lines_;
  bool unicode_ = false;
};

}  // namespace platform::registry
