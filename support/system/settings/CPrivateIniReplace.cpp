// CPrivateIni: renaming keys by rewriting the file's lines.
#include "resources/vqxr132_ids.h"
#include "support/system/settings/CPrivateIni.h"

#include <string>
#include <string_view>

#include "platform/base/codepage.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/File.h"
#include "support/system/files/FileOperations.h"

#ifndef UNICODE
namespace {

// Renames keys by rewriting an INI file's text, in the 8-bit build alone. ReplaceKeyLines reads
// the whole file into memory and passes it to Rewrite, which walks it line by line and builds the
// new text. SectionHeader tells it when the current section changes, and StartsWithKey picks the
// lines to rename inside the wanted one. The file is written only after the complete result exists
// and at least one line has changed.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The section a header line opens, as the profile functions read it; false
// for a line that is no header.
bool SectionHeader(std::string_view line, std::string* name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  line.remove_prefix(1);
  // A header without its closing bracket still counts: "[ Fonts" and "[Fonts] x" both give
  // "Fonts".
  const size_t close = line.find(']');
  *name = std::string(Trim(close == std::string_view::npos ? line : line.substr(0, close)));
  return true;
}

bool StartsWithKey(std::string_view line, const std::string& key) {
  // The size test comes first, so that the index stays inside the line. The prefix is copied
  // because lstrcmpiA needs a terminated string, which a view is not.
  return line.size() > key.size() && line[key.size()] == '=' &&
         lstrcmpiA(std::string(line.substr(0, key.size())).c_str(), key.c_str()) == 0;
}

// The file's new text; `changed` counts the lines renamed.
std::string Rewrite(std::string_view text, LPCSTR section, const std::string& key, LPCSTR newKey, int* changed) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool inSection = false;
  std::string name;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the rest of the text is the last line, and removing all of it ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (SectionHeader(line, &name)) {
      // Decided anew at each header, so a section that appears twice is handled in both places.
      inSection = lstrcmpiA(name.c_str(), section) == 0;
    } else if (inSection && StartsWithKey(line, key)) {
      out += newKey;
      // Only the old name is cut off: with "Old" to "New", "Old=5" leaves "=5" and comes out as
      // "New=5".
      line.remove_prefix(key.size());
      ++*changed;
    }
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace
#endif

int CPrivateIni::ReplaceKeyLines(LPCTSTR section, LPCTSTR key, LPCTSTR newKey) {
#ifdef UNICODE
  (void)section;
  (void)key;
  (void)newKey;
  return 0;
#else
  if (!*path_ || !section || !key || !*key || !newKey) return 0;
  File file;
  if (!file.OpenRead(path_)) return 0;
  DWORD size = 0;
  if (!file.GetSize(&size)) return 0;
  if (size > kMaxRewriteBytes) {
    ShowMessageById(kStrFileReadFailed, {path_, TEXT("")});
    return 0;
  }
  std::string text(size, '\0');
  if (size && !file.Read(text.data(), size)) return 0;
  file.Close();
  int changed = 0;
  const std::string rewritten = Rewrite(text, section, key, newKey, &changed);
  // Leaves the file untouched, including line endings that Rewrite would have turned into CR LF.
  if (changed == 0) return 0;
  if (!WriteWholeFile(path_, rewritten.data(), static_cast<DWORD>(rewritten.size()))) {
    ShowMessageById(kStrFileWriteFailed, {path_, GetLastErrorText()});
    return 0;
  }
  return changed;
#endif
}
