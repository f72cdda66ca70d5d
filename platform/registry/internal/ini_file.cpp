/*
 * Holds an INI file as a vector of lines and answers lookups by classifying those lines anew on
 * each call. No index is kept, so a line number is valid only until the next edit. Load fixes the
 * encoding that later comparisons and Save depend on; edits find the section, then the key within
 * its range, and change the lines in memory only, until Save writes them out.
 */
#include "platform/registry/internal/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace platform::registry {
namespace {

// A carriage return counts as blank because Load strips just one from the end of a line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the argument's memory and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Neither byte is zero, so the mark also works as a C string where Load compares it and Save
// prepends it.
constexpr char kUtf16Mark[] = "\xFF\xFE";

// UTF-16LE bytes to UTF-8 (an odd last byte is dropped), and back.
std::string Utf8FromUtf16Bytes(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  // The casts to BYTE keep bytes from 0x80 upwards from being sign-extended, which would spoil the
  // other half of the unit.
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 * i]) | static_cast<BYTE>(bytes[2 * i + 1]) << 8);
  return Utf8FromUtf16(units);
}

// Writes the low byte first whatever the host's byte order: U+0041 becomes 41 00.
std::string Utf16BytesFromUtf8(std::string_view text) {
  const std::u16string units = Utf16FromUtf8(text);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

enum class LineKind { Blank, Comment, Section, Entry };

// The first non-blank character decides, so an indented ";" or "[" counts as well.
LineKind KindOf(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty()) return LineKind::Blank;
  if (text.front() == ';') return LineKind::Comment;
  if (text.front() == '[') return LineKind::Section;
  return LineKind::Entry;
}

// Call this only for a line that KindOf reports as a section, since the first character is dropped
// unseen. "[ Fonts ] x" gives "Fonts", and so does "[Fonts" without the closing bracket.
std::string_view SectionNameOf(std::string_view line) {
  std::string_view text = Trim(line).substr(1);
  const size_t close = text.find(']');
  if (close != std::string_view::npos) text = text.substr(0, close);
  return Trim(text);
}

// The first "=" ends the key: "a=b=c" has the key "a" and the value "b=c".
std::string_view KeyOf(std::string_view line) {
  const size_t eq = line.find('=');
  return Trim(eq == std::string_view::npos ? line : line.substr(0, eq));
}

LONG ReadAll(int fd, std::string* text) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<LONG>(Win32ErrorFromErrno(errno));
    }
    if (n == 0) return ERROR_SUCCESS;
    // The text never exceeds the limit, so the subtraction cannot wrap; a file of exactly the
    // limit is accepted.
    if (IniFile::kMaxFileBytes - text->size() < static_cast<size_t>(n)) return ERROR_INVALID_DATA;
    text->append(buffer, static_cast<size_t>(n));
  }
}

// write() may take fewer bytes than asked, so the loop goes on from what was done, and a call
// interrupted by a signal is repeated.
LONG WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<LONG>(Win32ErrorFromErrno(errno));
    }
    done += static_cast<size_t>(n);
  }
  return ERROR_SUCCESS;
}

}  // namespace

// Resets the object first, so after a failure it holds no lines from an earlier load.
LONG IniFile::Load(const std::string& hostPath, bool* exists) {
  lines_.clear();
  unicode_ = false;
  *exists = false;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ERROR_SUCCESS;
    return static_cast<LONG>(Win32ErrorFromErrno(errno));
  }
  std::string text;
  const LONG result = ReadAll(fd, &text);
  close(fd);
  if (result != ERROR_SUCCESS) return result;
  *exists = true;
  // compare() clamps to the text's length, so a file shorter than two bytes simply does not match.
  unicode_ = text.compare(0, 2, kUtf16Mark) == 0;
  if (unicode_) text = Utf8FromUtf16Bytes(std::string_view(text).substr(2));
  size_t start = 0;
  // A line feed at the end starts no further line: "a\r\nb\r\n" gives the two lines "a" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

LONG IniFile::Save(const std::string& hostPath) const {
  const size_t slash = hostPath.rfind('/');
  // For a file directly under the root the slash itself is kept, as the folder would otherwise be
  // empty.
  const std::string folder = slash == std::string::npos ? "." : hostPath.substr(0, slash == 0 ? 1 : slash);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
  mode_t mode = 0644;
  if (stat(hostPath.c_str(), &info) == 0) {
    // Read-only is enforced here: root could rename over it.
    if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;
    // The rename puts a new file in place of the old one, so the old permission bits are passed on
    // to it.
    mode = info.st_mode & 07777;
  }
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  // Converted after the line ends are added, so that they become UTF-16 too.
  if (unicode_) text = kUtf16Mark + Utf16BytesFromUtf8(text);
  const std::string temp = hostPath + ".~" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return static_cast<LONG>(Win32ErrorFromErrno(errno));
  LONG result = WriteAll(fd, text);
  // close() can report a write error that write() did not, so it must succeed before the rename.
  // An earlier error takes precedence.
  if (close(fd) != 0 && result == ERROR_SUCCESS) result = static_cast<LONG>(Win32ErrorFromErrno(errno));
  if (result == ERROR_SUCCESS && rename(temp.c_str(), hostPath.c_str()) != 0) {
    result = static_cast<LONG>(Win32ErrorFromErrno(errno));
  }
  if (result != ERROR_SUCCESS) unlink(temp.c_str());
  return result;
}

// Equal bytes need no conversion. Otherwise the encoding chosen in Load decides how the bytes
// become UTF-16, so both names must be in that encoding.
bool IniFile::SameName(std::string_view a, std::string_view b) const {
  if (a.size() == b.size() && a == b) return true;
  if (unicode_) return CompareNoCase(Utf16FromUtf8(a), Utf16FromUtf8(b)) == 0;
  return CompareNoCase(Utf16FromAnsi(a), Utf16FromAnsi(b)) == 0;
}

// A caller's name is taken as the file's names are read, without the blanks
// around it: otherwise a name such as "Fonts\t" would be written as a section
// that no later lookup finds, and every write would add another.
bool IniFile::FindSection(std::string_view section, size_t* header, size_t* end) const {
  section = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    // The first matching header wins; a later section of the same name is not looked at.
    if (KindOf(lines_[i]) != LineKind::Section || !SameName(SectionNameOf(lines_[i]), section)) continue;
    *header = i;
    size_t next = i + 1;
    while (next < lines_.size() && KindOf(lines_[next]) != LineKind::Section) ++next;
    *end = next;
    return true;
  }
  return false;
}

// Comments and blank lines are skipped. An empty key matches a line such as "=x", whose key part
// is empty.
size_t IniFile::FindKey(std::string_view key, size_t begin, size_t end) const {
  key = Trim(key);
  for (size_t i = begin; i < end; ++i) {
    if (KindOf(lines_[i]) == LineKind::Entry && SameName(KeyOf(lines_[i]), key)) return i;
  }
  return end;
}

size_t IniFile::InsertionPoint(size_t header, size_t end) const {
  size_t at = end;
  while (at > header + 1 && KindOf(lines_[at - 1]) == LineKind::Blank) --at;
  return at;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const std::string& line : lines_) {
    if (KindOf(line) == LineKind::Section) names.emplace_back(SectionNameOf(line));
  }
  return names;
}

// Appends to `keys` without clearing it, in file order, and a key that appears twice is listed
// twice.
bool IniFile::KeyNames(std::string_view section, std::vector<std::string>* keys) const {
  size_t header, end;
  if (!FindSection(section, &header, &end)) return false;
  for (size_t i = header + 1; i < end; ++i) {
    if (KindOf(lines_[i]) == LineKind::Entry) keys->emplace_back(KeyOf(lines_[i]));
  }
  return true;
}

bool IniFile::Value(std::string_view section, std::string_view key, std::string* value) const {
  size_t header, end;
  if (!FindSection(section, &header, &end)) return false;
  const size_t line = FindKey(key, header + 1, end);
  if (line == end) return false;
  const size_t eq = lines_[line].find('=');
  // An entry without "=" is reported like a missing key.
  if (eq == std::string::npos) return false;
  std::string_view text = Trim(std::string_view(lines_[line]).substr(eq + 1));
  // The length test keeps a value that is a single quote character from being taken for a pair.
  // One pair is removed at most.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  value->assign(text);
  return true;
}

// Unlike Value, this leaves enclosing quotes in place.
bool IniFile::Entries(std::string_view section, std::vector<std::string>* entries) const {
  size_t header, end;
  if (!FindSection(section, &header, &end)) return false;
  for (size_t i = header + 1; i < end; ++i) {
    if (KindOf(lines_[i]) != LineKind::Entry) continue;
    const std::string_view line = lines_[i];
    const size_t eq = line.find('=');
    std::string entry(KeyOf(line));
    if (eq != std::string_view::npos) entry.append("=").append(Trim(line.substr(eq + 1)));
    entries->push_back(std::move(entry));
  }
  return true;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  size_t header, end;
  if (FindSection(section, &header, &end)) {
    const size_t line = FindKey(key, header + 1, end);
    if (line != end) {
      std::string replaced = std::string(KeyOf(lines_[line])) + "=" + std::string(value);
      // Compares the whole line, so setting "a = 1" to 1 rewrites it as "a=1" and counts as a
      // change, while a second identical call returns false.
      if (replaced == lines_[line]) return false;
      lines_[line] = std::move(replaced);
      return true;
    }
  }
  return Add(section, key, value);
}

bool IniFile::Add(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // The value is written as given; blanks around it are stored, though Value trims them on
  // reading.
  std::string entry = std::string(key) + "=" + std::string(value);
  size_t header, end;
  if (FindSection(section, &header, &end)) {
    lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(InsertionPoint(header, end)), std::move(entry));
  } else {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(entry));
  }
  return true;
}

// Removes the first entry of that key only; a later duplicate is then the one that Value finds.
bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  size_t header, end;
  if (!FindSection(section, &header, &end)) return false;
  const size_t line = FindKey(key, header + 1, end);
  if (line == end) return false;
  lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(line));
  return true;
}

bool IniFile::DeleteSection(std::string_view section) {
  size_t header, end;
  if (!FindSection(section, &header, &end)) return false;
  // Comments and blank lines up to the next header go with the section.
  lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(header), lines_.begin() + static_cast<ptrdiff_t>(end));
  return true;
}

}  // namespace platform::registry
