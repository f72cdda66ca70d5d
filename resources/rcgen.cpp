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
// The version statements make the module's version resource, which
// GetFileVersionInfo reads (platform/kernel/version_info.h): the fixed part
// from "version", one string table in the language and code page given
// (0409 and 1252 by default), and its strings in the order given.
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

struct Resources {
  std::string file;
  unsigned version[4] = {0, 0, 0, 0};
  std::map<unsigned, ResourceString> strings;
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

Resources Parse(const std::string& file) {
  std::ifstream in(file);
  if (!in) Fail(file, 0, "cannot open");
  Resources resources;
  resources.file = file;
  std::map<std::string, int> names;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (keyword == "version") {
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
  out << "};\n}  // namespace\n\n"
      << "extern \"C\" __attribute__((visibility(\"default\"))) const VqxResourceTable VqxResources = {\n"
      << "    kVqxResourceMagic,\n"
      << "    " << ((r.version[0] << 16) | r.version[1]) << "u, " << ((r.version[2] << 16) | r.version[3]) << "u,\n"
      << "    " << ((r.version[0] << 16) | r.version[1]) << "u, " << ((r.version[2] << 16) | r.version[3]) << "u,\n"
      << "    " << r.strings.size() << ",\n"
      << "    kStrings,\n};\n";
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
