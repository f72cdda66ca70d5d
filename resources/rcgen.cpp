// The resource compiler: turns a resource source file into a C++ source that
// defines the module's resource table (platform/user/resources.h), or into a
// header that names the module's string ids for the code that shows them.
//
// Source format, one statement a line; '#' starts a comment line:
//   version <major>.<minor>[.<build>[.<revision>]]
//   string <id> <name> "<text>"
//   string <id> "<text>"
//   versionlanguage <language, hex> <code page, decimal>
//   versionstring <name> "<text>"
//   dialog <id> <x> <y> <width> <height> [<style>...]
//     caption "<text>"
//     font <points> "<face>"
//     control <id> <class> <x> <y> <width> <height> "<text>" [<style>...]
//   end
// The version statements make the module's version resource, which
// GetFileVersionInfo reads (platform/kernel/version_info.h): the fixed part
// from "version", one string table in the language and code page given
// (0409 and 1252 by default), and its strings in the order given.
// A dialog becomes a dialog template (RT_DIALOG) in the layout that
// DialogBoxParam and CreateDialogParam read: its rectangle and its controls'
// in dialog units, a caption, and with "font" the dialog font (DS_SETFONT).
// Styles are the names below or hexadecimal numbers (0x...), joined; a
// dialog's start with none, a control's with WS_CHILD | WS_VISIBLE. A control
// class of "button", "edit", "static", "listbox", "scrollbar" or "combobox"
// is stored as the system class's number, another as its name; a control id
// is a number from 0 to 65535 (-1 is 65535, the id of unnamed statics).
// Texts are UTF-8 with the escapes \n \t \\ \" inside the quotes. Ids are
// unique decimal numbers from 1 to 65535. A name is "kStr" and a capital
// letter followed by letters and digits, unique in the file; it becomes a
// constant of the id header. A string without a name has no constant: only
// a module that writes no header may have one.
//
// Usage:
//   rcgen <source> <output.cpp>
//     the resource table.
//   rcgen --ids <source> <output.h>
//     the header of named ids: one StringId constant per string, so that an
//     id the source does not have does not compile. Every string needs a name.
//   rcgen --stands-in-for <library source> <source> <output.cpp>
//     the resource table of a module that stands in for a library (a test
//     module with texts of its own): a string whose id the library has must
//     carry the library's name for it, and a name must be one of the
//     library's with the library's id, so the two cannot drift apart.
// Outputs are written only when they change.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ResourceString {
  std::string name;  // empty for a string without a name
  std::string text;
  int line = 0;
};

struct DialogControl {
  std::string cls;
  unsigned id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  unsigned style = 0;
};

struct Dialog {
  int x = 0, y = 0, width = 0, height = 0;
  unsigned style = 0;
  std::string caption;
  int points = 0;  // 0: no font statement
  std::string face;
  std::vector<DialogControl> controls;
};

struct Resources {
  std::string file;
  unsigned version[4] = {0, 0, 0, 0};
  std::map<unsigned, ResourceString> strings;
  std::map<unsigned, Dialog> dialogs;
  unsigned language = 0x0409, codePage = 1252;
  std::vector<std::pair<std::string, std::string>> versionStrings;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  std::cerr << file << ":" << line << ": " << message << "\n";
  std::exit(1);
}

bool ParseText(const std::string& rest, std::string& text) {
  size_t i = rest.find('"');
  if (i == std::string::npos) return false;
  for (++i; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') return rest.find_first_not_of(" \t\r", i + 1) == std::string::npos;
    if (c == '\\') {
      if (++i == rest.size()) return false;
      switch (rest[i]) {
        case 'n':
          c = '\n';
          break;
        case 't':
          c = '\t';
          break;
        case '\\':
          c = '\\';
          break;
        case '"':
          c = '"';
          break;
        default:
          return false;
      }
    }
    text += c;
  }
  return false;
}

void ParseVersionStatement(const std::string& keyword, std::istringstream& words, const std::string& file, int number,
                           Resources& resources) {
  if (keyword == "versionlanguage") {
    std::string language;
    long codePage = -1;
    words >> language >> codePage;
    char* end = nullptr;
    const unsigned long value = std::strtoul(language.c_str(), &end, 16);
    if (language.empty() || *end || value > 0xFFFF || codePage < 0 || codePage > 0xFFFF)
      Fail(file, number, "versionlanguage needs a hex language and a code page");
    resources.language = static_cast<unsigned>(value);
    resources.codePage = static_cast<unsigned>(codePage);
    return;
  }
  std::string name, rest, text;
  words >> name;
  std::getline(words, rest);
  if (name.empty() || !ParseText(rest, text)) Fail(file, number, "versionstring needs a name and one quoted text");
  resources.versionStrings.emplace_back(name, text);
}

bool IsName(const std::string& word) {
  constexpr char kPrefix[] = "kStr";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  if (word.size() <= kPrefixLength || word.compare(0, kPrefixLength, kPrefix) != 0) return false;
  if (word[kPrefixLength] < 'A' || word[kPrefixLength] > 'Z') return false;
  for (unsigned char c : word) {
    if (!std::isalnum(c)) return false;
  }
  return true;
}

// The rest of a string statement after its id: an optional name, then the
// quoted text.
ResourceString ParseString(const std::string& file, int line, std::istringstream& words) {
  ResourceString string;
  string.line = line;
  words >> std::ws;
  if (words.peek() != '"') {
    words >> string.name;
    if (!IsName(string.name)) Fail(file, line, "a string name is kStr and a capital letter, then letters and digits");
  }
  std::string rest;
  std::getline(words, rest);
  if (!ParseText(rest, string.text)) Fail(file, line, "string needs one quoted text");
  return string;
}

// The window styles a resource source may name.
unsigned StyleValue(const std::string& name) {
  static const std::map<std::string, unsigned> kStyles = {
      {"WS_POPUP", 0x80000000u},
      {"WS_CHILD", 0x40000000u},
      {"WS_VISIBLE", 0x10000000u},
      {"WS_CLIPCHILDREN", 0x02000000u},
      {"WS_DISABLED", 0x08000000u},
      {"WS_CAPTION", 0x00C00000u},
      {"WS_BORDER", 0x00800000u},
      {"WS_DLGFRAME", 0x00400000u},
      {"WS_SYSMENU", 0x00080000u},
      {"WS_THICKFRAME", 0x00040000u},
      {"WS_GROUP", 0x00020000u},
      {"WS_TABSTOP", 0x00010000u},
      {"DS_ABSALIGN", 0x01u},
      {"DS_SYSMODAL", 0x02u},
      {"DS_3DLOOK", 0x04u},
      {"DS_SETFONT", 0x40u},
      {"DS_MODALFRAME", 0x80u},
      {"DS_CENTER", 0x0800u},
      {"SS_LEFT", 0x00u},
      {"SS_CENTER", 0x01u},
      {"SS_RIGHT", 0x02u},
      {"SS_ICON", 0x03u},
      {"SS_NOTIFY", 0x0100u},
      {"BS_PUSHBUTTON", 0x00u},
      {"BS_DEFPUSHBUTTON", 0x01u},
      {"BS_AUTOCHECKBOX", 0x03u},
      {"BS_AUTORADIOBUTTON", 0x09u},
      {"BS_GROUPBOX", 0x07u},
      {"PBS_SMOOTH", 0x01u},
      {"CBS_DROPDOWNLIST", 0x03u},
      {"CBS_SORT", 0x0100u},
      {"ES_AUTOHSCROLL", 0x80u},
      {"ES_NUMBER", 0x2000u},
      {"SS_OWNERDRAW", 0x0Du},
      {"UDS_SETBUDDYINT", 0x02u},
      {"UDS_ALIGNRIGHT", 0x04u},
      {"UDS_AUTOBUDDY", 0x10u},
      {"ES_PASSWORD", 0x20u},
  };
  const auto found = kStyles.find(name);
  if (found != kStyles.end()) return found->second;
  if (name.size() > 2 && name.compare(0, 2, "0x") == 0 &&
      name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos && name.size() <= 10)
    return static_cast<unsigned>(std::strtoul(name.c_str() + 2, nullptr, 16));
  return ~0u;
}

// The rest of the line as styles joined by '|' or blanks.
unsigned ParseStyles(const std::string& file, int line, std::istringstream& words, unsigned style) {
  for (std::string word; words >> word;) {
    std::istringstream parts(word);
    for (std::string part; std::getline(parts, part, '|');) {
      if (part.empty()) continue;
      const unsigned value = StyleValue(part);
      if (value == ~0u) Fail(file, line, "unknown style " + part);
      style |= value;
    }
  }
  return style;
}

// Four dialog-unit numbers: x, y, width, height.
bool ParseBox(std::istringstream& words, int* box) {
  for (int i = 0; i < 4; ++i) {
    long value = 0;
    if (!(words >> value) || value < -32768 || value > 32767 || (i >= 2 && value < 0)) return false;
    box[i] = static_cast<int>(value);
  }
  return true;
}

// The text of a line whose quoted text comes after `words`' position and
// before what is left (the styles of a control).
std::string TakeQuoted(const std::string& file, int line, std::istringstream& words) {
  words >> std::ws;
  if (words.peek() != '"') Fail(file, line, "a quoted text is missing");
  std::string rest;
  std::getline(words, rest);
  size_t end = 1;
  for (; end < rest.size() && rest[end] != '"'; ++end) {
    if (rest[end] == '\\') ++end;
  }
  if (end >= rest.size()) Fail(file, line, "unterminated text");
  std::string text;
  if (!ParseText(rest.substr(0, end + 1), text)) Fail(file, line, "bad text");
  words.clear();
  words.str(rest.substr(end + 1));
  return text;
}

// One line inside a dialog block.
void ParseDialogLine(const std::string& file, int line, const std::string& keyword, std::istringstream& words,
                     Dialog& dialog) {
  if (keyword == "caption") {
    dialog.caption = TakeQuoted(file, line, words);
    if (words >> std::ws, !words.eof()) Fail(file, line, "caption needs one quoted text");
  } else if (keyword == "font") {
    long points = 0;
    if (!(words >> points) || points < 1 || points > 72) Fail(file, line, "font needs points from 1 to 72");
    dialog.points = static_cast<int>(points);
    dialog.face = TakeQuoted(file, line, words);
    if (dialog.face.empty()) Fail(file, line, "font needs a face name");
  } else if (keyword == "control") {
    DialogControl control;
    long id = 0;
    int box[4];
    if (!(words >> id) || id < -1 || id > 65535) Fail(file, line, "control needs an id from -1 to 65535");
    if (!(words >> control.cls) || !ParseBox(words, box))
      Fail(file, line, "control needs a class, x, y, width, height");
    control.id = static_cast<unsigned>(id) & 0xFFFF;
    control.x = box[0], control.y = box[1], control.width = box[2], control.height = box[3];
    control.text = TakeQuoted(file, line, words);
    control.style = ParseStyles(file, line, words, 0x50000000u);  // WS_CHILD | WS_VISIBLE
    if (dialog.controls.size() == 0xFFFF) Fail(file, line, "too many controls");
    dialog.controls.push_back(std::move(control));
  } else {
    Fail(file, line, "unknown statement '" + keyword + "' in a dialog");
  }
}

Resources Parse(const std::string& file) {
  std::ifstream in(file);
  if (!in) Fail(file, 0, "cannot open");
  Resources resources;
  resources.file = file;
  std::map<std::string, int> names;
  Dialog* dialog = nullptr;  // the dialog whose block is open
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (dialog) {
      if (keyword == "end") {
        dialog = nullptr;
      } else {
        ParseDialogLine(file, number, keyword, words, *dialog);
      }
    } else if (keyword == "dialog") {
      long id = 0;
      int box[4];
      if (!(words >> id) || id < 1 || id > 65535) Fail(file, number, "dialog needs an id from 1 to 65535");
      if (!ParseBox(words, box)) Fail(file, number, "dialog needs x, y, width, height");
      Dialog opened;
      opened.x = box[0], opened.y = box[1], opened.width = box[2], opened.height = box[3];
      opened.style = ParseStyles(file, number, words, 0);
      const auto added = resources.dialogs.emplace(static_cast<unsigned>(id), std::move(opened));
      if (!added.second) Fail(file, number, "duplicate dialog id");
      dialog = &added.first->second;
    } else if (keyword == "version") {
      std::string value;
      words >> value;
      unsigned parts[4] = {0, 0, 0, 0};
      if (std::sscanf(value.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) < 2)
        Fail(file, number, "version needs at least major.minor");
      for (int i = 0; i < 4; ++i) {
        if (parts[i] > 0xFFFF) Fail(file, number, "version parts are 16-bit");
        resources.version[i] = parts[i];
      }
    } else if (keyword == "string") {
      long id = 0;
      if (!(words >> id) || id < 1 || id > 65535) Fail(file, number, "string needs an id from 1 to 65535");
      ResourceString string = ParseString(file, number, words);
      if (!string.name.empty() && !names.emplace(string.name, number).second)
        Fail(file, number, "duplicate name " + string.name);
      if (!resources.strings.emplace(static_cast<unsigned>(id), std::move(string)).second)
        Fail(file, number, "duplicate id");
    } else if (keyword == "versionlanguage" || keyword == "versionstring") {
      ParseVersionStatement(keyword, words, file, number, resources);
    } else {
      Fail(file, number, "unknown statement '" + keyword + "'");
    }
  }
  if (dialog) Fail(file, number, "a dialog without its end");
  return resources;
}

// A test module's strings against the library it stands in for.
void CheckStandIn(const Resources& library, const Resources& module) {
  std::map<std::string, unsigned> libraryIds;
  for (const auto& [id, string] : library.strings) libraryIds.emplace(string.name, id);
  for (const auto& [id, string] : module.strings) {
    const auto same = library.strings.find(id);
    if (same != library.strings.end() && same->second.name != string.name)
      Fail(module.file, string.line,
           "string " + std::to_string(id) + " is " + same->second.name + " in " + library.file);
    if (string.name.empty()) continue;
    const auto named = libraryIds.find(string.name);
    if (named == libraryIds.end()) Fail(module.file, string.line, string.name + " is not in " + library.file);
    if (named->second != id)
      Fail(module.file, string.line, string.name + " is " + std::to_string(named->second) + " in " + library.file);
  }
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The version resource in its Windows layout: nodes of a 16-bit length, value
// length and type, a UTF-16 key, the value and the children, each part
// aligned to 4 bytes.
class VersionWriter {
 public:
  std::string bytes;

  // Starts a node; returns its offset for End.
  size_t Begin(const std::u16string& key, const std::string& value, unsigned valueLength, bool text) {
    Align();
    const size_t start = bytes.size();
    Put16(0);
    Put16(valueLength);
    Put16(text ? 1 : 0);
    for (char16_t c : key) Put16(c);
    Put16(0);
    Align();
    bytes += value;
    return start;
  }
  void End(size_t start) {
    const size_t length = bytes.size() - start;
    if (length > 0xFFFF) Fail("version", 0, "version resource too large");
    bytes[start] = static_cast<char>(length & 0xFF);
    bytes[start + 1] = static_cast<char>(length >> 8);
  }

 private:
  void Put16(unsigned v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  }
  void Align() {
    while (bytes.size() % 4) bytes += '\0';
  }
};

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    unsigned code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Little32(unsigned v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A dialog template in its Windows layout (DLGTEMPLATE, then the menu,
// class and caption, the font, and each control's DLGITEMTEMPLATE aligned to
// 4 bytes with its class, text and extra-data count), little-endian.
class TemplateWriter {
 public:
  std::string bytes;

  void Put16(unsigned v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  }
  void Put32(unsigned v) {
    Put16(v & 0xFFFF);
    Put16(v >> 16);
  }
  void PutText(const std::string& utf8) {
    for (char16_t c : Utf16(utf8)) Put16(c);
    Put16(0);
  }
  void PutBox(int x, int y, int width, int height) {
    for (int v : {x, y, width, height}) Put16(static_cast<unsigned>(v) & 0xFFFF);
  }
  void Align() {
    while (bytes.size() % 4) bytes += '\0';
  }
};

std::string DialogTemplate(const Dialog& d) {
  static const std::map<std::string, unsigned> kSystemClasses = {
      {"button", 0x80}, {"edit", 0x81}, {"static", 0x82}, {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85}};
  TemplateWriter w;
  const unsigned kSetFont = 0x40;
  w.Put32(d.points ? d.style | kSetFont : d.style & ~kSetFont);
  w.Put32(0);
  w.Put16(static_cast<unsigned>(d.controls.size()));
  w.PutBox(d.x, d.y, d.width, d.height);
  w.Put16(0);  // no menu
  w.Put16(0);  // the dialog class
  w.PutText(d.caption);
  if (d.points) {
    w.Put16(static_cast<unsigned>(d.points));
    w.PutText(d.face);
  }
  for (const DialogControl& c : d.controls) {
    w.Align();
    w.Put32(c.style);
    w.Put32(0);
    w.PutBox(c.x, c.y, c.width, c.height);
    w.Put16(c.id);
    const auto system = kSystemClasses.find(c.cls);
    if (system != kSystemClasses.end()) {
      w.Put16(0xFFFF);
      w.Put16(system->second);
    } else {
      w.PutText(c.cls);
    }
    w.PutText(c.text);
    w.Put16(0);  // no creation data
  }
  return w.bytes;
}

// The module's binary resources (the dialog templates), as 4-aligned byte
// arrays and the table that lists them by type and id.
std::string DataTable(const Resources& r) {
  constexpr unsigned kDialogType = 5;  // RT_DIALOG
  std::ostringstream out;
  for (const auto& [id, dialog] : r.dialogs) {
    const std::string bytes = DialogTemplate(dialog);
    out << "alignas(4) const unsigned char kDialog" << id << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
      out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    out << "\n};\n";
  }
  out << "const VqxResourceData kData[] = {\n";
  for (const auto& [id, dialog] : r.dialogs)
    out << "    {" << kDialogType << ", " << id << ", sizeof kDialog" << id << ", kDialog" << id << "},\n";
  if (r.dialogs.empty()) out << "    {0, 0, 0, nullptr},\n";
  out << "};\n";
  return out.str();
}

std::string VersionBlock(const Resources& r) {
  const unsigned ms = (r.version[0] << 16) | r.version[1], ls = (r.version[2] << 16) | r.version[3];
  // VS_FIXEDFILEINFO: signature, structure version, file and product
  // versions, flags mask and flags, OS (VOS_NT_WINDOWS32), type (VFT_DLL),
  // subtype, date.
  std::string fixed = Little32(0xFEEF04BD) + Little32(0x00010000) + Little32(ms) + Little32(ls) + Little32(ms) +
                      Little32(ls) + Little32(0x3F) + Little32(0) + Little32(0x00040004) + Little32(2) + Little32(0) +
                      Little32(0) + Little32(0);
  VersionWriter w;
  const size_t root = w.Begin(u"VS_VERSION_INFO", fixed, static_cast<unsigned>(fixed.size()), false);
  const size_t stringInfo = w.Begin(u"StringFileInfo", "", 0, true);
  char table[9];
  std::snprintf(table, sizeof table, "%04X%04X", r.language, r.codePage);
  const size_t tableNode = w.Begin(Utf16(table), "", 0, true);
  for (const auto& [name, text] : r.versionStrings) {
    std::string value;
    for (char16_t c : Utf16(text) + u'\0') value += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    w.End(w.Begin(Utf16(name), value, static_cast<unsigned>(value.size() / 2), true));
  }
  w.End(tableNode);
  w.End(stringInfo);
  const size_t varInfo = w.Begin(u"VarFileInfo", "", 0, true);
  const std::string translation = Little32(r.language | (r.codePage << 16));
  w.End(w.Begin(u"Translation", translation, 4, false));
  w.End(varInfo);
  w.End(root);
  return w.bytes;
}

// The version resource as a byte array in the section that
// GetFileVersionInfo reads.
std::string VersionSection(const Resources& r) {
  std::ostringstream out;
  out << "\nextern \"C\" __attribute__((section(\".vqx_version\"), used, visibility(\"hidden\"), aligned(4)))\n"
      << "const unsigned char VqxVersionResource[] = {";
  const std::string bytes = VersionBlock(r);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
  }
  out << "\n};\n";
  return out.str();
}

// Written only when it changes, so that an unchanged output rebuilds nothing.
void WriteIfChanged(const std::string& text, const std::string& file) {
  std::ifstream old(file);
  std::stringstream oldText;
  oldText << old.rdbuf();
  if (old && oldText.str() == text) return;
  std::ofstream result(file, std::ios::trunc);
  result << text;
  if (!result) Fail(file, 0, "cannot write");
}

void WriteTable(const Resources& r, const std::string& file) {
  std::ostringstream out;
  out << "// Generated by rcgen; edit the resource source instead.\n"
      << "#include \"platform/user/resources.h\"\n\nnamespace {\nconst VqxResourceString kStrings[] = {\n";
  for (const auto& [id, string] : r.strings) out << "    {" << id << ", " << Quote(string.text) << "},\n";
  if (r.strings.empty()) out << "    {0, \"\"},\n";
  out << "};\n"
      << DataTable(r) << "}  // namespace\n\n"
      << "extern \"C\" __attribute__((visibility(\"default\"))) const VqxResourceTable VqxResources = {\n"
      << "    kVqxResourceMagic,\n"
      << "    " << ((r.version[0] << 16) | r.version[1]) << "u, " << ((r.version[2] << 16) | r.version[3]) << "u,\n"
      << "    " << ((r.version[0] << 16) | r.version[1]) << "u, " << ((r.version[2] << 16) | r.version[3]) << "u,\n"
      << "    " << r.strings.size() << ",\n"
      << "    kStrings,\n"
      << "    " << r.dialogs.size() << ",\n"
      << "    kData,\n};\n";
  if (!r.versionStrings.empty()) out << VersionSection(r);
  WriteIfChanged(out.str(), file);
}

// Names and ids only: a changed text leaves the header as it was, so that
// editing a message rebuilds the resource library and nothing else.
void WriteIds(const Resources& r, const std::string& file) {
  std::ostringstream out;
  out << "// Generated by rcgen from the resource source; edit that instead.\n"
      << "#pragma once\n\n#include \"resources/StringId.h\"\n\n";
  for (const auto& [id, string] : r.strings) {
    if (string.name.empty()) Fail(r.file, string.line, "a module with an id header needs a name for every string");
    out << "inline constexpr StringId " << string.name << "{" << id << "};\n";
  }
  WriteIfChanged(out.str(), file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3) {
    WriteTable(Parse(argv[1]), argv[2]);
  } else if (argc == 4 && mode == "--ids") {
    WriteIds(Parse(argv[2]), argv[3]);
  } else if (argc == 5 && mode == "--stands-in-for") {
    const Resources module = Parse(argv[3]);
    CheckStandIn(Parse(argv[2]), module);
    WriteTable(module, argv[4]);
  } else {
    std::cerr << "usage: rcgen <source> <output.cpp>\n"
              << "       rcgen --ids <source> <output.h>\n"
              << "       rcgen --stands-in-for <library source> <source> <output.cpp>\n";
    return 2;
  }
  return 0;
}
